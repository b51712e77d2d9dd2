// Both windows as the instrument's users know them: geometry, ranges, tab order and focus.

#include "support/orvane_fixture.h"
#include "window/screen_view.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace orvane::testing {
namespace {

using WindowLayout = OrvaneFixture;

QRect geometry_of(const QWidget* w) {
    return w ? w->geometry() : QRect();
}

TEST_F(WindowLayout, ControlsStandWhereTheirTwipsSay) {
    // Twips / 15, rounded: the frame-relative places of the option buttons included.
    const struct {
        const char* name;
        QRect rect;
    } cases[] = {
        {"screen", {8, 8, 521, 417}},          {"DispFrame", {536, 8, 129, 33}},
        {"Mode_ALT", {56, 13, 17, 17}},        {"Mode_CH1", {8, 13, 17, 17}},
        {"AttenCh2Frame", {624, 40, 41, 153}}, {"Ch2_5000mv", {16, 128, 17, 17}},
        {"Ch1_ac", {8, 48, 17, 12}},           {"Ch2_gnd", {16, 32, 17, 12}},
        {"Label4", {585, 88, 33, 17}},         {"Vposch2", {624, 200, 41, 113}},
        {"HScroll2", {608, 320, 57, 33}},      {"TbaseFrame", {8, 432, 369, 41}},
        {"Time_0200ms", {336, 16, 17, 17}},    {"Comport", {384, 448, 33, 25}},
        {"Auto_run", {424, 456, 41, 17}},      {"Single_swp", {472, 432, 49, 41}},
        {"Save_data", {608, 432, 57, 41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry_of(window->findChild<QWidget*>(c.name)), c.rect);
    }
    EXPECT_EQ(window->size(), QSize(674, 481));
    EXPECT_EQ(window->control<ScreenView>("screen")->contentsRect().size(), QSize(517, 413));
    // The frames' captions are words over their options (placed by the look tests).
    EXPECT_TRUE(window->control<QGroupBox>("DispFrame")->title().isEmpty());
    EXPECT_TRUE(window->control<QGroupBox>("TbaseFrame")->title().isEmpty());
}

TEST_F(WindowLayout, ScrollBarsHaveTheirRangesStepsAndStartValues) {
    const struct {
        QScrollBar* bar;
        int min, max, small, large, value;
    } cases[] = {
        {window->control<QScrollBar>("Vposch1"), 100, 500, 2, 50, 200},
        {window->control<QScrollBar>("Vposch2"), 100, 500, 2, 50, 400},
        {window->control<QScrollBar>("VScroll1"), 0, 400, 1, 24, 0},
        {window->control<QScrollBar>("VScroll2"), 0, 400, 1, 24, 400},
        {window->control<QScrollBar>("HScroll1"), 0, 499, 1, 24, 0},
        {window->control<QScrollBar>("HScroll2"), 0, 500, 1, 24, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar->objectName().toStdString());
        EXPECT_EQ(c.bar->minimum(), c.min);
        EXPECT_EQ(c.bar->maximum(), c.max);
        EXPECT_EQ(c.bar->singleStep(), c.small);
        EXPECT_EQ(c.bar->pageStep(), c.large);
        EXPECT_EQ(c.bar->value(), c.value);
    }
}

TEST_F(WindowLayout, BeforeStartUpNothingIsSelectedAndTheTimerIsStopped) {
    for (QRadioButton* r : window->findChildren<QRadioButton*>())
        EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->acquisition().timer().Interval(), 720);
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_TRUE(window->control<QPushButton>("Comport")->text().isEmpty());
}

TEST_F(WindowLayout, FocusStartsOnSingleSweepAndTabFollowsTheTabNumbers) {
    start();
    window->show();
    QApplication::setActiveWindow(window.get());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->control<QPushButton>("Single_swp"));
    // Tab 0 Single_swp, 1 screen, then the CH1 volts/div options top to bottom.
    QWidget* w = window->control<QPushButton>("Single_swp");
    const char* expected[] = {"screen", "Ch1_0025mv", "Ch1_0050mv"};
    for (const char* name : expected) {
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        EXPECT_EQ(w->objectName().toStdString(), name);
    }
}

TEST_F(WindowLayout, EnlargingTheWindowMovesNothing) {
    std::vector<std::pair<QWidget*, QRect>> before;
    for (QWidget* w : window->findChildren<QWidget*>())
        before.emplace_back(w, w->geometry());
    window->resize(1200, 900);
    for (const auto& [w, rect] : before)
        EXPECT_EQ(w->geometry(), rect) << w->objectName().toStdString();
}

TEST_F(WindowLayout, ThePortDialogHasItsSixteenOptionsAndButtons) {
    dialog_script = [](Com_sel& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Com Port Select");
        EXPECT_EQ(d.size(), QSize(417, 135));
        EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(d.Option[0]->geometry(), QRect(16, 24, 41, 17));
        EXPECT_EQ(d.Option[15]->geometry(), QRect(352, 56, 33, 17));
        EXPECT_EQ(d.Option[5]->width(), 33);
        EXPECT_EQ(d.Option[11]->width(), 41);
        EXPECT_EQ(d.Compset->geometry(), QRect(232, 104, 81, 25));
        EXPECT_EQ(d.Com_exit->text().toStdString(), "EXIT");
        for (int n = 1; n <= 16; ++n) {
            EXPECT_EQ(d.Option[static_cast<size_t>(n - 1)]->text().toInt(), n);
            EXPECT_FALSE(d.Option[static_cast<size_t>(n - 1)]->isChecked());
        }
        // The status line stays left of "Save".
        EXPECT_LE(d.Status->geometry().right(), d.Compset->geometry().left());
        EXPECT_TRUE(d.Option[2]->toolTip().contains("/dev/"));
        d.Com_exit->click();
    };
    start();
    window->Comport_Click();
}

} // namespace
} // namespace orvane::testing
