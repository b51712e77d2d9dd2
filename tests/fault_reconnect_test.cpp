// The device goes away and comes back by itself (an adapter plugged in again, a restarted
// instrument behind the same link): while the port is lost it is looked for once a second; when
// it is back it is opened, told the front panel's settings again (it may have come back in its
// own defaults), and acquisition goes on in the run mode the user had. A device that comes back
// but will not open is shown like the loss and tried again.

#include "support/orvane_fixture.h"
#include "support/pty_window_fixture.h"
#include "support/unprivileged.h"
#include "window/orvane_form.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

// How long to wait for something that must happen. Far above what it takes, so that a loaded
// machine does not fail a test; a test that passes never waits it out.
constexpr int kPatience = 15000;

const QColor kLostColour(200, 0, 0);

bool shows_lost(const Orvane& w) {
    return w.control<QPushButton>("Comport")->toolTip().contains("No connection");
}

// On the fake port: the search itself, step by step.
using PortSearch = OrvaneFixture;

TEST_F(PortSearch, RetriesWhileLostShowsWhyItWillNotOpenAndResendsTheSettingsWhenBack) {
    start();
    window->options(PanelGroup::Ch2_vdiv)[1]->click();   // 'c'
    window->options(PanelGroup::Ch1_inmode)[2]->click(); // 'V'
    port->sent.clear();
    EXPECT_FALSE(window->acquisition().port_search().Enabled());
    port->vanish();
    EXPECT_TRUE(window->acquisition().port_search().Enabled());
    EXPECT_EQ(window->acquisition().port_search().Interval(), 1000);

    // Back, but refusing: shown like the loss, with the reason, and searched for again.
    port->open_failures[1] = "Permission denied";
    window->look_for_lost_port();
    EXPECT_TRUE(shows_lost(*window));
    EXPECT_TRUE(window->control<QPushButton>("Comport")->toolTip().contains("Permission denied"))
        << window->control<QPushButton>("Comport")->toolTip().toStdString();
    EXPECT_EQ(window->control<QPushButton>("Comport")->palette().color(QPalette::ButtonText),
              kLostColour);
    EXPECT_TRUE(window->acquisition().port_search().Enabled());
    EXPECT_EQ(port->sent, "");

    port->open_failures.clear();
    window->look_for_lost_port();
    EXPECT_TRUE(port->is_open);
    EXPECT_FALSE(shows_lost(*window));
    EXPECT_NE(window->control<QPushButton>("Comport")->palette().color(QPalette::ButtonText),
              kLostColour);
    EXPECT_FALSE(window->acquisition().port_search().Enabled());
    EXPECT_EQ(port->sent, "GcVu5");
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_EQ(dialog_showings, 0) << "a lost port is looked for, never asked for";
}

TEST_F(PortSearch, StopsWhileTheUserChoosesAPort) {
    start();
    port->vanish();
    bool searching_in_dialog = true;
    dialog_script = [&](Com_sel& d) {
        searching_in_dialog = window->acquisition().port_search().Enabled();
        d.Com_exit_Click();
    };
    window->Comport_Click();
    EXPECT_FALSE(searching_in_dialog);
    EXPECT_FALSE(window->acquisition().port_search().Enabled());
    EXPECT_FALSE(shows_lost(*window));
}

// While lost, each tick of the acquisition looks for the port as well, after its own work, so
// that the window wakes once a cycle; the search's own timer looks only when a second passes
// without a tick.
TEST_F(PortSearch, EachTickLooksForTheLostPortAfterItsOwnWork) {
    start();
    port->vanish();
    ASSERT_TRUE(window->acquisition().port_search().Enabled());
    port->sent.clear();
    const auto tip = [&] { return window->control<QPushButton>("Comport")->toolTip(); };

    port->open_failures[1] = "Permission denied";
    window->acquisition().timer().on_tick();
    EXPECT_TRUE(tip().contains("Permission denied")) << tip().toStdString();
    EXPECT_TRUE(window->acquisition().port_search().Enabled());

    // A single sweep is no tick: it does not look.
    port->open_failures[1] = "Device busy";
    window->Single_swp_Click();
    EXPECT_FALSE(tip().contains("Device busy")) << tip().toStdString();

    port->open_failures.clear();
    window->acquisition().timer().on_tick();
    EXPECT_TRUE(port->is_open);
    EXPECT_FALSE(shows_lost(*window));
    EXPECT_FALSE(window->acquisition().port_search().Enabled());
    // The tick's request went to the lost port, and only then was the port found.
    EXPECT_EQ(port->sent, "GgUu5");
    window->acquisition().timer().on_tick();
    EXPECT_EQ(port->sent, "GgUu5S");
}

// --- the port change, the hang-up report and the two timers, in every order ------------------

// What may come between the steps of a port change: the old port's report that its device hung
// up, a tick of the search, a tick of the acquisition. A timer ticks only while it runs, as
// QTimer does; nothing here waits.
enum class Event { Loss, Search, Acquire };

const char* event_name(Event e) {
    return e == Event::Loss ? "loss" : e == Event::Search ? "search" : "acquire";
}

void deliver(Orvane& w, FakePort& p, Event e) {
    if (e == Event::Loss)
        p.vanish();
    else if (Timer& t =
                 e == Event::Search ? w.acquisition().port_search() : w.acquisition().timer();
             t.Enabled())
        t.on_tick();
}

// Every order of every subset of the three events.
std::vector<std::vector<Event>> every_order() {
    std::vector<std::vector<Event>> orders;
    for (int mask = 0; mask < 8; ++mask) {
        std::vector<Event> events;
        for (int i = 0; i < 3; ++i)
            if ((mask & (1 << i)) != 0)
                events.push_back(static_cast<Event>(i));
        do
            orders.push_back(events);
        while (std::next_permutation(events.begin(), events.end()));
    }
    return orders;
}

enum class Before { Running, Lost, StartUp };

struct ChangeOutcome {
    std::map<int, std::string> sent_to;
    int port = 0;
    bool open = false;
    bool lost_shown = true;
    bool searching = true;
    int showings = 0;
};

// Port 1 is left for port 2 through the dialog: from a running window, from one whose port was
// lost, or at start-up when port 1 will not open. `in_dialog` comes before port 2 is chosen,
// `after_choice` after it; then each timer ticks once.
ChangeOutcome change_port(Before before, bool loss_on_close, const std::vector<Event>& in_dialog,
                          const std::vector<Event>& after_choice) {
    QTemporaryDir dir;
    auto owned = std::make_unique<FakePort>();
    FakePort& p = *owned;
    Orvane w(std::move(owned));
    w.settings_path = dir.filePath("orvane.txt");
    put_file(w.settings_path, " 1 \r\n");
    ChangeOutcome r;
    w.show_modal = [&](Com_sel& d) {
        ++r.showings;
        p.loss_on_close = loss_on_close;
        for (Event e : in_dialog)
            deliver(w, p, e);
        d.Option[1]->click();
        for (Event e : after_choice)
            deliver(w, p, e);
        d.Com_exit_Click();
    };
    w.show_message = [](const QString&, const QString&) {};
    if (before == Before::StartUp) {
        p.open_failures[1] = "No such file or directory";
        EXPECT_TRUE(w.Form_Load());
    } else {
        EXPECT_TRUE(w.Form_Load());
        p.sent_to.clear();
        p.loss_on_close = loss_on_close;
        if (before == Before::Lost)
            p.vanish();
        w.Comport_Click();
    }
    deliver(w, p, Event::Acquire);
    deliver(w, p, Event::Search);
    r.sent_to = p.sent_to;
    r.port = p.comm_port;
    r.open = p.is_open;
    r.lost_shown = shows_lost(w);
    r.searching = w.acquisition().port_search().Enabled();
    return r;
}

void PrintTo(Before b, std::ostream* os) {
    *os << (b == Before::Running ? "Running" : b == Before::Lost ? "Lost" : "StartUp");
}

class PortChange : public ::testing::TestWithParam<Before> {};

// However the events fall, a chosen port is a port change: port 2 gets what a change (or a
// start) sends, never the settings again as if it were a lost port come back, port 1 gets
// nothing more, and nothing is shown as lost.
TEST_P(PortChange, NeverCountsAsALostPortWhateverComesBetweenItsSteps) {
    const Before before = GetParam();
    const ChangeOutcome plain = change_port(before, false, {}, {});
    ASSERT_EQ(plain.port, 2);
    ASSERT_TRUE(plain.open);
    EXPECT_FALSE(plain.lost_shown);
    EXPECT_FALSE(plain.searching);
    EXPECT_EQ(plain.showings, 1);
    EXPECT_FALSE(plain.sent_to.contains(1));
    // A change asks for a frame; a start tells the panel's settings first.
    EXPECT_EQ(plain.sent_to.at(2), before == Before::StartUp ? "GgUu5S" : "S");

    const std::vector<std::vector<Event>> orders = every_order();
    for (bool loss_on_close : {false, true})
        for (const std::vector<Event>& in_dialog : orders)
            for (const std::vector<Event>& after_choice : orders) {
                // The loss as the old port closes is one more report before the dialog; with
                // the others it is tried alone.
                if (loss_on_close && (!in_dialog.empty() || !after_choice.empty()))
                    continue;
                std::string trace = loss_on_close ? "loss on close;" : "";
                for (Event e : in_dialog)
                    trace += std::string(" ") + event_name(e);
                trace += "; port 2 chosen;";
                for (Event e : after_choice)
                    trace += std::string(" ") + event_name(e);
                SCOPED_TRACE(trace);
                const ChangeOutcome r = change_port(before, loss_on_close, in_dialog, after_choice);
                EXPECT_EQ(r.sent_to, plain.sent_to);
                EXPECT_EQ(r.port, 2);
                EXPECT_TRUE(r.open);
                EXPECT_FALSE(r.lost_shown);
                EXPECT_FALSE(r.searching);
                EXPECT_EQ(r.showings, 1);
                if (::testing::Test::HasFailure())
                    return;
            }
}

INSTANTIATE_TEST_SUITE_P(From, PortChange,
                         ::testing::Values(Before::Running, Before::Lost, Before::StartUp),
                         [](const ::testing::TestParamInfo<Before>& row) {
                             return ::testing::PrintToString(row.param);
                         });

// On the simulator's pseudo-terminal: the simulator vanishes (SIGUSR1) and another one takes its
// link, as a restarted instrument or a replugged adapter under the same name would.
class PtyReconnect : public PtyWindowFixture {
  protected:
    void TearDown() override {
        PtyWindowFixture::TearDown();
        second.reset();
        first.reset();
    }

    // The window acquiring from `first`, with a whole frame received.
    void start() {
        first = start_sim(1);
        ASSERT_TRUE(first->ready());
        make_window();
        ASSERT_TRUE(window->Form_Load());
        normal = window->control<QPushButton>("Comport")->palette().color(QPalette::ButtonText);
        ASSERT_TRUE(run_events(kPatience, [&] { return window->Rx_data().size() == 4096; }));
    }

    void vanish() {
        ASSERT_EQ(::kill(static_cast<pid_t>(first->pid()), SIGUSR1), 0);
        ASSERT_TRUE(run_events(kPatience, [&] { return !first->running(); }));
        ASSERT_TRUE(run_events(kPatience, [&] { return shows_lost(*window); }));
        EXPECT_EQ(window->control<QPushButton>("Comport")->palette().color(QPalette::ButtonText),
                  kLostColour);
    }

    bool back() {
        return run_events(kPatience, [&] { return !shows_lost(*window); });
    }

    std::unique_ptr<SimProcess> first, second;
    QColor normal;
};

TEST_F(PtyReconnect, TheSameLinkComesBackWithTheSettingsAndLiveTraces) {
    start();
    window->options(PanelGroup::Ch1_vdiv)[4]->click();   // 0.5 V: 'F'
    window->options(PanelGroup::Ch2_inmode)[2]->click(); // CH2 AC: 'v'
    window->options(PanelGroup::Tbase)[2]->click();      // 2 ms: '3'
    vanish();
    run_events(2500);
    EXPECT_TRUE(shows_lost(*window)) << "nothing came back yet";
    EXPECT_EQ(window->Rx_data(), "");

    second = start_sim(1);
    ASSERT_TRUE(back()) << window->control<QPushButton>("Comport")->toolTip().toStdString();
    EXPECT_EQ(window->control<QPushButton>("Comport")->palette().color(QPalette::ButtonText),
              normal);
    EXPECT_EQ(window->control<QPushButton>("Comport")->toolTip(), "Port 1 opens " + second->pty());
    ASSERT_TRUE(run_events(kPatience, [&] { return window->Rx_data().size() == 4096; }))
        << "no live frame after the reconnect";
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    const std::string received = second->received_text();
    ASSERT_GE(received.size(), 6u) << received;
    EXPECT_EQ(received.substr(0, 5), "FgUv3");
    EXPECT_EQ(received.substr(5), std::string(received.size() - 5, 'S')) << received;
}

TEST_F(PtyReconnect, OneShotStaysOneShotThroughTheReconnect) {
    start();
    window->control<QRadioButton>("One_shoot")->click();
    run_events(200);
    vanish();
    second = start_sim(1);
    ASSERT_TRUE(back()) << window->control<QPushButton>("Comport")->toolTip().toStdString();
    run_events(3000);
    EXPECT_EQ(second->received_text(), "GgUu5") << "only the settings, no frame asked for";
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    window->control<QPushButton>("Single_swp")->click();
    ASSERT_TRUE(run_events(kPatience, [&] { return second->received_text() == "GgUu5S"; }));
}

TEST_F(PtyReconnect, ADeviceBackWithoutPermissionIsShownAndTriedAgain) {
    ORVANE_RUN_WITHOUT_ROOT();
    start();
    vanish();
    // The new device is closed to us before the link to it appears.
    const QString link = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports/com1";
    second = start_sim(1, {"--link", dir.filePath("elsewhere")});
    ASSERT_TRUE(second->ready());
    const QByteArray pty = second->pty().toLocal8Bit();
    ASSERT_EQ(::chmod(pty.constData(), 0), 0);
    ASSERT_TRUE(QFile::link(second->pty(), link));
    ASSERT_TRUE(run_events(kPatience, [&] {
        return window->control<QPushButton>("Comport")->toolTip().contains("Permission denied");
    })) << window->control<QPushButton>("Comport")->toolTip().toStdString();
    EXPECT_TRUE(shows_lost(*window));
    EXPECT_EQ(window->control<QPushButton>("Comport")->palette().color(QPalette::ButtonText),
              kLostColour);
    run_events(1500);
    EXPECT_EQ(window->Rx_data(), "");

    ASSERT_EQ(::chmod(pty.constData(), 0600), 0);
    ASSERT_TRUE(back()) << window->control<QPushButton>("Comport")->toolTip().toStdString();
    ASSERT_TRUE(run_events(kPatience, [&] { return window->Rx_data().size() == 4096; }));
    EXPECT_TRUE(second->received_text().starts_with("GgUu5S")) << second->received_text();
    QFile::remove(link);
}

int open_descriptors() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

long resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Cycles of loss and return (a new simulator behind the link each time), each with the port
// dialog shown through Com: nothing the cycles open is left behind. ORVANE_CHURN_CYCLES sets
// how many (10 by default; the figures in the notes are from 100).
TEST_F(PtyReconnect, LossReturnAndPortDialogCyclesLeaveNoDescriptorBehind) {
    const int n = qEnvironmentVariableIsSet("ORVANE_CHURN_CYCLES")
                      ? std::max(3, qEnvironmentVariableIntValue("ORVANE_CHURN_CYCLES"))
                      : 10;
    start();
    window->show_modal = [](Com_sel& d) { d.Com_exit->click(); };
    std::vector<int> fds;
    std::vector<long> rss;
    for (int i = 0; i < n; ++i) {
        vanish();
        second.reset();
        second = start_sim(1);
        ASSERT_TRUE(back()) << "cycle " << i << ": "
                            << window->control<QPushButton>("Comport")->toolTip().toStdString();
        window->Comport_Click();
        ASSERT_FALSE(shows_lost(*window)) << "cycle " << i;
        ASSERT_TRUE(run_events(kPatience, [&] { return window->Rx_data().size() == 4096; }))
            << "cycle " << i << ": no live frame";
        std::swap(first, second);
        fds.push_back(open_descriptors());
        rss.push_back(resident_kib());
    }
    std::printf("[ figure   ] %d cycles of loss, return and port dialog: descriptors %d after the "
                "first, %d after the last; resident memory %ld KiB after the first, %ld KiB "
                "after the last\n",
                n, fds.front(), fds.back(), rss.front(), rss.back());
    EXPECT_EQ(fds.back(), fds.front()) << "descriptors left behind by the cycles";
}

double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Gone for good: the search costs next to nothing and does not grow.
TEST_F(PtyReconnect, ADeviceGoneForGoodCostsNoGrowingCpu) {
    start();
    vanish();
    std::vector<double> shares;
    for (int i = 0; i < 3; ++i) {
        const double before = cpu_seconds();
        run_events(3000);
        shares.push_back((cpu_seconds() - before) / 3.0);
    }
    std::printf("[ figure   ] CPU share while the port is lost, 3 s each: %.2f%% %.2f%% %.2f%%\n",
                100 * shares[0], 100 * shares[1], 100 * shares[2]);
    for (double share : shares)
        EXPECT_LT(share, 0.15) << "a search that spins";
    EXPECT_LT(shares[2], shares[0] + 0.05) << "the cost grows";
    EXPECT_TRUE(shows_lost(*window));
    EXPECT_TRUE(window->control<QPushButton>("Comport")->toolTip().contains("the device went away"))
        << window->control<QPushButton>("Comport")->toolTip().toStdString();
}

} // namespace
} // namespace orvane::testing
