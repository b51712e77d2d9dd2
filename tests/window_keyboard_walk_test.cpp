// Each window and dialog beside the main one as a keyboard user walks it: Tab goes round every
// control and comes back, Backtab retraces the same round, the Menu key brings up a window's own
// menu, and Escape closes it (a dialog as Cancel does).

#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "support/tab_walk.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/help_window.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/limits_dialog.h"
#include "window/log_window.h"
#include "window/mask_dialog.h"
#include "window/publish_dialog.h"
#include "window/stop_when_dialog.h"
#include "window/trend_window.h"
#include "window/trigger_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

class KeyboardWalk : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        tools->places_path = path("orvane.conf");
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The focus in `w` as after opening it from the keyboard; where its keys go.
    static QWidget* focus_in(QWidget* w) {
        w->show();
        w->raise();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QWidget* in = QApplication::focusWidget();
        if (!in || in->window() != w) {
            // The first control in its Tab order, as the window's first Tab would reach it.
            for (QWidget* next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain())
                if (next->isVisible() && next->isEnabled() &&
                    (next->focusPolicy() & Qt::TabFocus)) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            in = QApplication::focusWidget();
        }
        return in && in->window() == w ? in : w;
    }

    FrameTools* tools = nullptr;
};

std::vector<std::string> names(const std::vector<QWidget*>& stops) {
    std::vector<std::string> n;
    for (const QWidget* w : stops)
        n.push_back(w->objectName().isEmpty() ? w->metaObject()->className()
                                              : w->objectName().toStdString());
    return n;
}

// Tab round from `start` and back: it comes back, reaches every button and field of `w` and the
// controls named in `also`, and Backtab goes the same way round backwards.
void walk_round(QWidget* w, QWidget* start, const std::vector<std::string>& also) {
    const TabWalk forth = walk_tabs(start, Qt::Key_Tab);
    EXPECT_TRUE(forth.came_back) << "Tab never came back; it went through "
                                 << ::testing::PrintToString(names(forth.stops));
    EXPECT_EQ(unreached_controls(w, start, forth), std::vector<std::string>{});
    std::vector<QWidget*> round = forth.stops;
    round.push_back(start);
    for (const std::string& name : also) {
        const std::vector<std::string> reached = names(round);
        EXPECT_NE(std::find(reached.begin(), reached.end(), name), reached.end())
            << name << " is not in the round " << ::testing::PrintToString(reached);
    }
    const TabWalk back = walk_tabs(start, Qt::Key_Backtab);
    EXPECT_TRUE(back.came_back);
    EXPECT_TRUE(
        std::equal(back.stops.begin(), back.stops.end(), forth.stops.rbegin(), forth.stops.rend()))
        << "Backtab does not retrace Tab";
}

TEST_F(KeyboardWalk, TabReachesEveryControlOfEachWindowAndEscapeClosesIt) {
    struct Row {
        const char* name;
        std::function<QWidget*()> open;
        // The window's own menu, for those that have one.
        std::function<QMenu*(QWidget*)> menu;
        // Controls the round must take in, beyond the buttons and fields every round must.
        std::vector<std::string> also;
        // XY holds nothing to type into or press: its keys (the menu, Escape) are the window's.
        bool has_stops = true;
    };
    // Dialogs the menus would run modally, shown instead so that the keys can walk them.
    std::unique_ptr<QDialog> dialog;
    const auto analysis_menu = [](QWidget* w) { return &static_cast<AnalysisWindow*>(w)->menu(); };
    const std::vector<Row> rows{
        {"Measurements, with its statistics",
         [&] {
             tools->measurements->trigger();
             tools->measurements_window()->statistics->setChecked(true);
             return tools->measurements_window();
         },
         analysis_menu,
         {"QTableWidget", "statistics"}},
        {"Spectrum",
         [&] {
             tools->spectrum->trigger();
             return tools->spectrum_window();
         },
         analysis_menu,
         {}},
        {"XY",
         [&] {
             tools->xy->trigger();
             return tools->xy_window();
         },
         analysis_menu,
         {},
         false},
        {"Trend",
         [&] {
             tools->trend->trigger();
             return tools->trend_window();
         },
         analysis_menu,
         {"orvane::PictureView"}},
        {"History",
         [&] {
             tools->kept_frames->history_action->trigger();
             return static_cast<QWidget*>(tools->kept_frames->history_window());
         },
         nullptr,
         {}},
        {"A frame log's History",
         [&] {
             KeptFrames* kept = tools->kept_frames;
             EXPECT_EQ(kept->start_logging(path("walk.sqlite")), "");
             for (int i = 0; i < 3; ++i) {
                 port->received = frame_text([](int k) { return sine(k, 50.9, 3000); },
                                             [](int k) { return sine(k, 101.8, 1500); });
                 window->Timer1_Timer();
             }
             kept->finish_log_writes();
             EXPECT_EQ(kept->open_log(path("walk.sqlite")), "");
             return static_cast<QWidget*>(kept->log_window());
         },
         nullptr,
         {}},
        {"Help",
         [&] {
             tools->help->trigger();
             return static_cast<QWidget*>(tools->help_window());
         },
         nullptr,
         {}},
        {"Limits",
         [&] {
             dialog = std::make_unique<LimitsDialog>(std::vector<MeasurementLimit>{}, false,
                                                     window.get());
             return dialog.get();
         },
         nullptr,
         {"limit_lines"}},
        {"Stop when",
         [&] {
             dialog = std::make_unique<StopWhenDialog>(std::vector<StopCondition>{}, window.get());
             return dialog.get();
         },
         nullptr,
         {"conditions"}},
        {"Mask, with a mask set",
         [&] {
             const Frame& f = window->shown_frame();
             MaskChoice current{f.raw, f.panel, "a mask"};
             const MaskSource shown{f.raw, f.panel, "the shown frame"};
             dialog = std::make_unique<MaskDialog>(current, std::nullopt, shown, QString(),
                                                   std::nullopt, window.get());
             return dialog.get();
         },
         nullptr,
         {}},
        {"Publish to broker",
         [&] {
             dialog = std::make_unique<PublishDialog>(PublishChoice{}, window.get());
             return dialog.get();
         },
         nullptr,
         {}},
        {"Trigger, on",
         [&] {
             dialog =
                 std::make_unique<TriggerDialog>(TriggerSettings{}, window->panel(), window.get());
             return dialog.get();
         },
         nullptr,
         {"level", "position", "hysteresis"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* w = row.open();
        ASSERT_NE(w, nullptr);
        QWidget* start = focus_in(w);
        if (!row.has_stops) {
            EXPECT_EQ(start, w) << start->metaObject()->className();
            EXPECT_EQ(unreached_controls(w, w, {}), std::vector<std::string>{});
        } else {
            ASSERT_NE(start, w) << "nothing in it takes the focus";
            walk_round(w, start, row.also);
        }

        if (row.menu) {
            int menus = 0;
            auto* analysis = static_cast<AnalysisWindow*>(w);
            analysis->exec_menu = [&](QMenu& m, QPoint) {
                ++menus;
                EXPECT_EQ(&m, row.menu(w));
            };
            // As the platform turns the Menu key into: a menu asked for by the keyboard, sent
            // where the focus is.
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : w;
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                  at->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(at, &key);
            EXPECT_EQ(menus, 1) << "the Menu key did not bring up the window's menu";
        }

        auto* as_dialog = qobject_cast<QDialog*>(w);
        if (as_dialog)
            as_dialog->setResult(QDialog::Accepted);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w,
                        Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible()) << "Escape left it open";
        if (as_dialog) {
            EXPECT_EQ(as_dialog->result(), QDialog::Rejected);
        }
    }
}

} // namespace
} // namespace orvane::testing
