// The tty vanishes in the middle of a frame, at a moment the program did not choose (the
// simulator's SIGUSR1): the user sees the port lost, the cycle goes on drawing empty frames,
// and choosing a port again brings live traces and the normal caption back.

#include "support/dialog_script.h"
#include "support/files.h"
#include "support/sim_process.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

long count_of(const std::string& s, char c) {
    return static_cast<long>(std::count(s.begin(), s.end(), c));
}

TEST(PtyVanish, MidFrameTheLossIsShownEmptyFramesAreDrawnAndAPortChangeResumes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put_file(dir.filePath("orvane.txt"), " 1 \r\n");
    SimProcess sim(1, {}, dir.filePath("sim1.log"));
    ASSERT_TRUE(sim.ready());
    Orvane window;
    window.settings_path = dir.filePath("orvane.txt");
    window.show_message = [](const QString&, const QString&) {};
    window.show_modal = at_most(1, [](Com_sel& d) { d.Com_exit->click(); });
    ASSERT_TRUE(window.Form_Load());
    const QColor normal =
        window.control<QPushButton>("Comport")->palette().color(QPalette::ButtonText);

    // A frame takes 356 ms on the line: 150 ms after the request it is less than half sent.
    window.control<QRadioButton>("One_shoot")->click();
    window.control<QPushButton>("Single_swp")->click();
    ASSERT_TRUE(run_events(3000, [&] { return count_of(sim.received_text(), 'S') == 1; }));
    run_events(150);
    ASSERT_EQ(::kill(static_cast<pid_t>(sim.pid()), SIGUSR1), 0);
    ASSERT_TRUE(run_events(3000, [&] { return !sim.running(); }));
    ASSERT_TRUE(run_events(3000, [&] {
        return window.control<QPushButton>("Comport")->toolTip().contains("No connection");
    })) << window.control<QPushButton>("Comport")->toolTip().toStdString();
    EXPECT_TRUE(window.control<QPushButton>("Comport")->toolTip().contains("the device went away"))
        << window.control<QPushButton>("Comport")->toolTip().toStdString();
    EXPECT_EQ(window.control<QPushButton>("Comport")->palette().color(QPalette::ButtonText),
              QColor(200, 0, 0));

    // The cycle goes on by the timer; with nothing to read, each frame is two flat lines at
    // row 399 below the trace positions.
    std::vector<Screen::DrawnLine> lines;
    window.screen.line_log = &lines;
    window.control<QRadioButton>("Auto_run")->click();
    ASSERT_TRUE(run_events(3000, [&] { return !lines.empty(); })) << "no tick after the loss";
    window.screen.line_log = nullptr;
    EXPECT_TRUE(window.acquisition().timer().Enabled());
    EXPECT_EQ(window.Rx_data(), "");
    int flat = 0;
    for (const Screen::DrawnLine& l : lines) {
        const bool ch1 = l.colour == qRgb(0, 255, 0);
        if (!ch1 && l.colour != qRgb(255, 0, 0))
            continue;
        const int y =
            (ch1 ? window.control<QScrollBar>("Vposch1") : window.control<QScrollBar>("Vposch2"))
                ->value() +
            399;
        flat += l.y1 == y && l.y2 == y ? 1 : 0;
    }
    EXPECT_EQ(flat, 2 * 508);

    SimProcess second(2, {}, dir.filePath("sim2.log"));
    ASSERT_TRUE(second.ready());
    window.show_modal = at_most(1, [](Com_sel& d) {
        d.Option[1]->click();
        d.Com_exit->click();
    });
    window.Comport_Click();
    EXPECT_FALSE(window.control<QPushButton>("Comport")->toolTip().contains("No connection"));
    EXPECT_EQ(window.control<QPushButton>("Comport")->palette().color(QPalette::ButtonText),
              normal);
    ASSERT_TRUE(run_events(4000, [&] { return window.Rx_data().size() == 4096; }))
        << "no live frame from the new port";
    EXPECT_TRUE(window.control<QRadioButton>("Auto_run")->isChecked());
}

} // namespace
} // namespace orvane::testing
