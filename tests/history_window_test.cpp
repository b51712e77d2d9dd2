// The History window as its readers use it while frames keep coming on a fake port: by
// keyboard, anchored under new rows, sorted and filtered.

#include "core/analysis/measurements.h"
#include "core/analysis/stop_condition.h"
#include "core/frame/frame_samples.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "support/tab_walk.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

std::string sine_frame(double amplitude) {
    return frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                      [=](int k) { return sine(k, 101.8, amplitude / 2); });
}

class HistoryWindowTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        kept = window->frame_tools->kept_frames;
        ASSERT_NE(kept, nullptr);
    }

    void cycle(double amplitude) {
        port->received = sine_frame(amplitude);
        window->Timer1_Timer();
    }

    // Opened on `frames` frames, each of its own amplitude, shown and active.
    HistoryWindow* open(int frames) {
        for (int i = 0; i < frames; ++i)
            cycle(2000 + 300 * ((i * 7) % frames));
        kept->open_history();
        HistoryWindow* h = kept->history_window();
        h->resize(h->width(), 400);
        h->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(h));
        return h;
    }

    static uint64_t number_at(QTableView* list, QPoint at) {
        return list->indexAt(at).data(HistoryModel::kNumberRole).toULongLong();
    }
    double vpp(double amplitude) const {
        const PanelSettings& p = window->panel();
        const FrameSamples f =
            frame_samples(sine_frame(amplitude), p.Ch1_scale, p.Ch2_scale, p.Tbase_scale);
        return measure_channel(f.ch1, p.Tbase_scale).peak_to_peak;
    }

    KeptFrames* kept = nullptr;
};

TEST_F(HistoryWindowTest, TabAndBacktabLeaveTheListAndReachEveryControl) {
    HistoryWindow* h = open(5);
    h->select_row(1);
    QTableView* list = h->list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);

    const TabWalk forth = walk_tabs(list, Qt::Key_Tab);
    ASSERT_TRUE(forth.came_back) << "Tab never came back to the list";
    EXPECT_EQ(unreached_controls(h, list, forth), std::vector<std::string>{});
    const TabWalk back = walk_tabs(list, Qt::Key_Backtab);
    ASSERT_TRUE(back.came_back);
    EXPECT_TRUE(
        std::equal(back.stops.begin(), back.stops.end(), forth.stops.rbegin(), forth.stops.rend()))
        << "Backtab does not retrace Tab";
    EXPECT_EQ(std::count(forth.stops.begin(), forth.stops.end(), list), 0);
}

TEST_F(HistoryWindowTest, ReturnAndTheMenuKeyActOnTheCurrentRow) {
    HistoryWindow* h = open(4);
    std::vector<uint64_t> shown;
    h->show_in_main_window = [&](const HistoryEntry& e) { shown.push_back(e.number); };
    QMenu* menu = nullptr;
    QPoint menu_at;
    h->exec_menu = [&](QMenu& m, QPoint at) {
        menu = &m;
        menu_at = at;
    };
    QTableView* list = h->list();
    list->setFocus();
    h->select_row(2);
    const uint64_t third = h->selected()->number;

    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(shown, std::vector<uint64_t>{third});

    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                          list->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(list, &key);
    ASSERT_NE(menu, nullptr);
    std::vector<QString> texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) {
            texts.push_back(a->text());
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    EXPECT_EQ(texts, (std::vector<QString>{"Show in main window", "Save as waveform file...",
                                           "Export samples...", "Save picture...", "Copy picture",
                                           "Export measurements..."}));
    // Under the current row, not wherever the event said.
    const QRect row = list->visualRect(list->currentIndex());
    EXPECT_EQ(menu_at, list->viewport()->mapToGlobal(row.bottomLeft()));
    menu->actions().front()->trigger();
    EXPECT_EQ(shown, (std::vector<uint64_t>{third, third}));

    // With no row on view, only what needs none is offered.
    h->find_text->setText(QStringLiteral("no such text"));
    menu = nullptr;
    QApplication::sendEvent(list, &key);
    ASSERT_NE(menu, nullptr);
    for (const QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            EXPECT_EQ(a->isEnabled(), a->text() == "Export measurements...")
                << a->text().toStdString();
        }
    }
}

// A reader scrolled into the list with a row selected while frames keep coming, first in the
// arrival order, then sorted by a column new rows fall inside.
TEST_F(HistoryWindowTest, NewRowsMoveNeitherTheSelectionNorTheView) {
    HistoryWindow* h = open(40);
    QTableView* list = h->list();
    ASSERT_FALSE(h->follow_newest->isChecked());
    const QPoint top(2, 2);

    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted by CH1 Vpp" : "newest first");
        if (sorted)
            list->sortByColumn(HistoryModel::Ch1Vpp, Qt::AscendingOrder);
        list->scrollTo(list->model()->index(15, 0), QAbstractItemView::PositionAtTop);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 5);
        h->select_row(h->filter().source_row(18));
        const uint64_t selected = h->selected()->number;
        const uint64_t first = number_at(list, top);
        const int selected_y = list->visualRect(list->currentIndex()).top();
        const QImage screen = h->image().copy();
        ASSERT_GT(selected_y, 0);

        // Amplitudes spread over the others, so that sorted they go above and below.
        for (const double amplitude : {2100.0, 9000.0, 6500.0})
            cycle(amplitude);
        EXPECT_EQ(h->selected()->number, selected);
        EXPECT_EQ(list->visualRect(list->currentIndex()).top(), selected_y);
        // Newest first, new rows come only above: the whole view stays.
        if (!sorted) {
            EXPECT_EQ(number_at(list, top), first);
        }
        EXPECT_EQ(h->image(), screen);
    }

    // Following, each new frame is selected and brought into view.
    list->sortByColumn(HistoryModel::Arrived, Qt::DescendingOrder);
    h->follow_newest->click();
    EXPECT_EQ(h->selected_row(), 0) << "checking it goes to the newest";
    cycle(4444);
    EXPECT_EQ(h->selected_row(), 0);
    EXPECT_EQ(number_at(list, top), h->selected()->number);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST_F(HistoryWindowTest, ColumnsSortByTheirValuesAndShowAndFindKeepTheRowsAsked) {
    const double between = vpp(6000);
    const std::string condition = "CH1.vpp>" + std::to_string(between);
    kept->set_stop_conditions({*parse_stop_condition(condition).condition});
    for (const double amplitude : {3000.0, 500.0, 16000.0, 9000.0, 16000.0, 1200.0}) {
        window->control<QRadioButton>("Auto_run")->click();
        cycle(amplitude);
    }
    kept->add_history_choice({QStringLiteral("Small"), [=](const HistoryEntry& e) {
                                  return e.ch1().peak_to_peak <= between;
                              }});
    kept->open_history();
    HistoryWindow* h = kept->history_window();
    const QAbstractItemModel* view = h->list()->model();
    const auto vpp_of = [&](int row) {
        return kept->history().entry(h->filter().source_row(row))->ch1().peak_to_peak;
    };
    const auto column = [&](int c) {
        std::vector<std::string> texts;
        for (int r = 0; r < view->rowCount(); ++r)
            texts.push_back(view->index(r, c).data().toString().toStdString());
        return texts;
    };
    ASSERT_EQ(view->rowCount(), 6);

    // By value, not by text: "900 mV" below "1.2 V".
    h->list()->horizontalHeader()->setSortIndicator(HistoryModel::Ch1Vpp, Qt::AscendingOrder);
    for (int r = 1; r < view->rowCount(); ++r)
        EXPECT_LE(vpp_of(r - 1), vpp_of(r)) << r;
    h->list()->horizontalHeader()->setSortIndicator(HistoryModel::Arrived, Qt::DescendingOrder);
    EXPECT_EQ(h->filter().source_row(0), 0);

    const auto choose = [&](const QString& name) {
        const int i = h->show_choice->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        h->show_choice->setCurrentIndex(i);
    };
    choose(QStringLiteral("Stopped by a condition"));
    EXPECT_EQ(column(HistoryModel::StoppedBy),
              (std::vector<std::string>{condition, condition, condition}));
    choose(QStringLiteral("Not stopped by a condition"));
    EXPECT_EQ(column(HistoryModel::StoppedBy), (std::vector<std::string>{"", "", ""}));

    // Text in any column, any case; with a kind chosen, both must hold.
    choose(QStringLiteral("All frames"));
    h->find_text->setText(QStringLiteral("ch1.VPP"));
    EXPECT_EQ(view->rowCount(), 3);
    const std::string one = volts_text(kept->history().entry(0)->ch1().peak_to_peak);
    h->find_text->setText(QString::fromStdString(one));
    EXPECT_EQ(column(HistoryModel::Ch1Vpp), std::vector<std::string>{one});
    choose(QStringLiteral("Stopped by a condition"));
    EXPECT_EQ(view->rowCount(), 0);
    h->find_text->clear();
    choose(QStringLiteral("All frames"));
    EXPECT_EQ(view->rowCount(), 6);

    // Another kind of frame comes in as a choice of its own, also once the window is open.
    kept->add_history_choice({QStringLiteral("Large"), [=](const HistoryEntry& e) {
                                  return e.ch1().peak_to_peak > between;
                              }});
    choose(QStringLiteral("Large"));
    EXPECT_EQ(view->rowCount(), 3);
    choose(QStringLiteral("Small"));
    EXPECT_EQ(column(HistoryModel::StoppedBy), (std::vector<std::string>{"", "", ""}));
}

// The limits a frame was outside: a kind of its own for Show, found by Find, named in the row's
// tooltip.
TEST(HistoryFilterAlone, FramesOutsideALimitAreAChoiceAndTheirLimitsAreFound) {
    HistoryModel model(10);
    for (int i = 0; i < 5; ++i) {
        HistoryEntry e;
        e.arrival_ms = 1798141140123 + 1000 * i;
        WaveformSnapshot s;
        s.Rx_data = sine_frame(2000 + 1000 * i);
        e.set_snapshot(std::move(s));
        if (i % 2 == 1)
            e.outside_limits = "CH1.vpp 1..2";
        model.add(std::move(e));
    }
    HistoryFilter filter(model);
    const auto keeps = [](const char* name) {
        for (const HistoryChoice& c : standard_history_choices())
            if (c.name == QLatin1String(name))
                return c.keeps;
        ADD_FAILURE() << name;
        return std::function<bool(const HistoryEntry&)>();
    };
    filter.set_keeps(keeps("Outside a limit"));
    ASSERT_EQ(filter.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(model.entry(filter.source_row(r))->outside_limits, "CH1.vpp 1..2");
    EXPECT_TRUE(filter.index(0, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("\nOutside CH1.vpp 1..2")));
    filter.set_keeps(keeps("Within the limits"));
    EXPECT_EQ(filter.rowCount(), 3);
    filter.set_keeps(nullptr);
    filter.set_text(QStringLiteral("vpp 1..2"));
    EXPECT_EQ(filter.rowCount(), 2);
}

} // namespace
} // namespace orvane::testing
