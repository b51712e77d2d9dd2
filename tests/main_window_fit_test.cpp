// The main window on a screen that may be too small for it, as a 1280 x 1024 screen is at a
// display scale of 2: there its controls scroll, each in its place and reachable by Tab and
// the scroll bars, and the user is told once; where it fits, nothing of it changes. CTest runs
// the suite on a 1280 x 1024 screen at 1, 1.5 and 2 (MainWindowOn1280x1024AtScale*).

#include "support/orvane_fixture.h"
#include "support/tab_walk.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/trend_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace orvane::testing {
namespace {

class MainWindowOnItsScreen : public OrvaneFixture {
  protected:
    void SetUp() override { open(); }

    // A start of the program with the memory of the earlier ones.
    void open() {
        OrvaneFixture::SetUp();
        start();
        window->Plot_data();
        tools = window->frame_tools;
        tools->places_path = path("orvane.conf");
        tools->show_notice = [this](const QString&, const QString& text) {
            told.push_back(text.toStdString());
        };
        controls.clear();
        for (QWidget* w : window->findChildren<QWidget*>())
            if (!w->isWindow())
                controls.push_back(w);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // What a user and a reader meet of the window, and where each control stands in its parent.
    struct Look {
        QImage pixels;
        std::vector<std::pair<QWidget*, QRect>> places;
        std::vector<QWidget*> tab_stops;
        bool came_back = false;
        std::vector<QString> accessible_names;
    };
    Look look() const {
        Look l;
        QWidget* start = window->control<QPushButton>("Single_swp");
        start->setFocus(Qt::TabFocusReason);
        const TabWalk walk = walk_tabs(start);
        l.tab_stops = walk.stops;
        l.came_back = walk.came_back;
        // Back where it started by Tab, its focus marked as the keyboard leaves it.
        l.pixels = window->grab().toImage();
        for (QWidget* w : controls)
            l.places.emplace_back(w, w->geometry());
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.get());
        for (int i = 0; root && i < root->childCount(); ++i)
            l.accessible_names.push_back(root->child(i)->text(QAccessible::Name));
        return l;
    }

    double scale() const { return window->QWidget::screen()->devicePixelRatio(); }
    QRect free_area() const { return window->QWidget::screen()->availableGeometry(); }

    FrameTools* tools = nullptr;
    // Every widget inside the window as it was built.
    std::vector<QWidget*> controls;
    std::vector<std::string> told;
};

TEST_F(MainWindowOnItsScreen, ScrollsOnlyWhereTheScreenCannotHoldItAndIsUntouchedWhereItCan) {
    const QRect screen = free_area();
    // The 1280 x 1024 screen holds the window whole at 1 and 1.5, not at 2; the plain offscreen
    // screen (800 x 600 at 1), where the test program alone runs it, holds it.
    const bool wide_screen = std::lround(screen.width() * scale()) == 1280;
    const bool too_big = wide_screen && scale() >= 2;
    SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()) + " at " +
                 std::to_string(scale()));
    const Look before = look();
    ASSERT_TRUE(before.came_back);
    ASSERT_GE(before.tab_stops.size(), 17u);

    tools->fit_to_screen();
    const Look after = look();
    EXPECT_EQ(after.places, before.places) << "a control moved within its parent";
    EXPECT_EQ(after.tab_stops, before.tab_stops) << "the Tab order changed";
    if (!too_big) {
        EXPECT_EQ(tools->main_scroll(), nullptr);
        EXPECT_TRUE(told.empty()) << told.front();
        EXPECT_EQ(after.pixels, before.pixels);
        EXPECT_EQ(after.accessible_names, before.accessible_names);
        return;
    }

    QScrollArea* scroll = tools->main_scroll();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << window->frameGeometry().width() << " x " << window->frameGeometry().height();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("At the display scale 2 "), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("scroll bar"), std::string::npos) << told[0];
    // No corner of the controls beyond what the scroll bars reach.
    QWidget* inside = scroll->widget();
    EXPECT_GE(scroll->horizontalScrollBar()->maximum() + scroll->viewport()->width(),
              inside->width());
    EXPECT_GE(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height(),
              inside->height());
    for (const auto& [w, at] : after.places)
        if (w->parentWidget() == inside && w->isVisible())
            EXPECT_TRUE(inside->rect().contains(at)) << w->objectName().toStdString();
        else if (w->parentWidget() == window.get())
            ADD_FAILURE() << w->objectName().toStdString() << " left outside the scroll area";
    // Each Tab stop comes into view on the screen as Tab reaches it, however far it lies.
    const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
    EXPECT_TRUE(screen.contains(view));
    for (QWidget* stop : after.tab_stops) {
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(view.contains(QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size())))
            << stop->objectName().toStdString();
    }
    // At 2 the screen's 512 rows hold the controls' 481 and the bar across them: no bar
    // upright, which a window kept at the controls' own height would need.
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    // Made as large as the user likes, it shows no more than the controls and the bars.
    const int bar = scroll->horizontalScrollBar()->height();
    EXPECT_EQ(window->maximumSize(), inside->size() + QSize(bar, bar));

    // The next start scrolls as well but tells no more.
    open();
    tools->fit_to_screen();
    EXPECT_NE(tools->main_scroll(), nullptr);
    EXPECT_EQ(told.size(), 1u);
}

// Where a window manager centres the main window on a 1280 x 1024 screen at scale 1, no side
// has room for a window beside it: each goes to a corner, and one opened later takes a corner
// the earlier ones left free.
TEST_F(MainWindowOnItsScreen, AWindowBesideItTakesACornerTheOthersLeftFree) {
    const QRect screen = free_area();
    if (screen.width() != 1280 || scale() != 1)
        GTEST_SKIP() << "for the 1280 x 1024 screen at scale 1";
    window->move(screen.center() - window->rect().center());
    tools->trend->trigger();
    tools->spectrum->trigger();
    QApplication::processEvents();
    const QWidget* trend = tools->trend_window();
    const QWidget* spectrum = tools->spectrum_window();
    ASSERT_TRUE(trend && spectrum);
    for (const QWidget* w : {trend, spectrum})
        EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->objectName().toStdString();
    EXPECT_FALSE(spectrum->frameGeometry().intersects(trend->frameGeometry()));
}

} // namespace
} // namespace orvane::testing
