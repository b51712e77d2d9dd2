// Where the analysis windows open, and that their places and which were open outlive the run.

#include "support/orvane_fixture.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"

#include <QAction>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::testing {
namespace {

class WindowPlacesTest : public OrvaneFixture {
  protected:
    // A start of the program: the window, its memory of places, on view.
    void run() {
        OrvaneFixture::SetUp();
        start();
        window->frame_tools->places_path = path("orvane.conf");
        window->move(20, 20);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->frame_tools->restore_open_windows();
    }
    void SetUp() override { run(); }

    FrameTools& tools() { return *window->frame_tools; }
};

TEST_F(WindowPlacesTest, OpenWhollyOnTheScreenAndComeBackWhereTheyWereLeft) {
    EXPECT_EQ(tools().spectrum_window(), nullptr) << "nothing was open at the last end";
    tools().spectrum->trigger();
    SpectrumWindow* spectrum = tools().spectrum_window();
    ASSERT_NE(spectrum, nullptr);
    const QRect available = window->QWidget::screen()->availableGeometry();
    EXPECT_TRUE(available.contains(spectrum->frameGeometry()))
        << spectrum->frameGeometry().x() << "," << spectrum->frameGeometry().y() << " "
        << spectrum->frameGeometry().width() << "x" << spectrum->frameGeometry().height();
    spectrum->move(available.topLeft() + QPoint(30, 40));
    tools().xy->trigger();
    tools().xy_window()->close(); // closed by the user: not opened at the next start

    // The program ends with the spectrum open, and starts again.
    run();
    ASSERT_NE(tools().spectrum_window(), nullptr);
    EXPECT_TRUE(tools().spectrum_window()->isVisible());
    EXPECT_TRUE(tools().spectrum->isChecked());
    EXPECT_EQ(tools().spectrum_window()->pos(), available.topLeft() + QPoint(30, 40));
    EXPECT_EQ(tools().xy_window(), nullptr);
    EXPECT_EQ(tools().measurements_window(), nullptr);

    // Placed off the screen (a monitor since unplugged): back on it at the next start.
    tools().spectrum_window()->move(available.right() + 500, available.bottom() + 500);
    run();
    ASSERT_NE(tools().spectrum_window(), nullptr);
    EXPECT_TRUE(available.contains(tools().spectrum_window()->frameGeometry()));
}

} // namespace
} // namespace orvane::testing
