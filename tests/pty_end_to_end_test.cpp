// The program against the simulated instrument over a real pseudo-terminal.

#include "support/pty_window_fixture.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

namespace orvane::testing {
namespace {

class PtyEndToEnd : public PtyWindowFixture {
  protected:
    void SetUp() override {
        PtyWindowFixture::SetUp();
        make_window();
    }

    static bool has_trace_pixels(Orvane& w) {
        const QImage& img = w.screen.image();
        for (int x = 10; x < 500; x += 3)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixel(x, y) == qRgb(0, 255, 0))
                    return true;
        return false;
    }
};

TEST_F(PtyEndToEnd, StartUpSendsTheDefaultsThenAFrameRequestOneIntervalLater) {
    auto sim = start_sim(1);
    ASSERT_TRUE(window->Form_Load());
    ASSERT_TRUE(run_events(3000, [&] { return sim->received_text().size() >= 6; }));
    const auto bytes = sim->received();
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(sim->received_text().substr(0, 6), "GgUu5S");
    const double gap = bytes[5].seconds - bytes[4].seconds;
    EXPECT_GT(gap, 0.9) << gap;
    EXPECT_LT(gap, 1.5) << gap;

    // The reply to one request is read by the next cycle: live traces follow.
    ASSERT_TRUE(run_events(4000, [&] { return window->Rx_data().size() == 4096; }));
    EXPECT_TRUE(has_trace_pixels(*window));
}

TEST_F(PtyEndToEnd, OneShotSendsNoRequestUntilASingleSweep) {
    auto sim = start_sim(1);
    ASSERT_TRUE(window->Form_Load());
    window->control<QRadioButton>("One_shoot")->click();
    window->options(PanelGroup::Ch1_vdiv)[7]->click(); // front-panel choices still go out
    run_events(1800);
    EXPECT_EQ(sim->received_text(), "GgUu5I");
    window->control<QPushButton>("Single_swp")->click();
    run_events(200);
    EXPECT_EQ(sim->received_text(), "GgUu5IS");
    window->control<QPushButton>("Single_swp")->click();
    run_events(200);
    EXPECT_EQ(sim->received_text(), "GgUu5ISS");
}

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(PtyEndToEnd, AVanishingDeviceIsSurvivedAndAPortChangeResumesLiveTraces) {
    auto sim = start_sim(1, {"--vanish-after", "1"});
    ASSERT_TRUE(window->Form_Load());
    // The second request gets half a frame, then the tty goes away.
    ASSERT_TRUE(run_events(6000, [&] { return !sim->running(); }));
    ASSERT_TRUE(run_events(3000, [&] {
        return window->control<QPushButton>("Comport")->toolTip().contains("No connection");
    })) << window->control<QPushButton>("Comport")->toolTip().toStdString();
    // It names the device that went away, though its link went with it.
    EXPECT_TRUE(window->control<QPushButton>("Comport")->toolTip().contains(sim->pty()))
        << window->control<QPushButton>("Comport")->toolTip().toStdString();

    // No busy loop while the device is gone, and the cycle keeps drawing (empty) frames.
    const double cpu_before = cpu_seconds();
    run_events(2200);
    EXPECT_LT(cpu_seconds() - cpu_before, 0.5);
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->Rx_data(), "");

    auto second = start_sim(2);
    dialog_script = [](Com_sel& d) {
        d.Option[1]->click();
        d.Com_exit->click();
    };
    window->Comport_Click();
    EXPECT_FALSE(window->control<QPushButton>("Comport")->toolTip().contains("No connection"));
    ASSERT_TRUE(run_events(4000, [&] { return window->Rx_data().size() == 4096; }));
    EXPECT_TRUE(has_trace_pixels(*window));
    // A port change sends no settings of its own, only frame requests.
    const std::string sent = second->received_text();
    EXPECT_EQ(sent.find_first_not_of('S'), std::string::npos) << sent;
}

TEST_F(PtyEndToEnd, AMissingDeviceLeadsToTheDialogWithTheSystemsReason) {
    std::vector<std::string> status;
    int showings = 0;
    auto sim = start_sim(3);
    dialog_script = [&](Com_sel& d) {
        status.push_back(d.Status->text().toStdString());
        if (++showings == 1)
            d.Option[2]->click(); // port 3: the simulator
        d.Com_exit->click();
    };
    // Port 1 has no link now: it names /dev/ttyS0, which this machine may not have; link it to
    // a path that surely is missing instead.
    const QString ports = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports";
    QFile::remove(ports + "/com1");
    ASSERT_TRUE(QFile::link(dir.filePath("no-such-device"), ports + "/com1"));
    ASSERT_TRUE(window->Form_Load());
    ASSERT_EQ(showings, 1);
    run_events(2000, [&] { return sim->received_text().size() >= 5; });
    EXPECT_NE(status[0].find("COM1 ("), std::string::npos) << status[0];
    EXPECT_NE(status[0].find("no-such-device"), std::string::npos) << status[0];
    EXPECT_EQ(sim->received_text().substr(0, 5), "GgUu5");
    QFile::remove(ports + "/com1");
}

} // namespace
} // namespace orvane::testing
