// The front panel by keyboard: every key on every scroll bar, Tab through every stop with its
// focus mark, Tab into the option groups, and the shortcuts against the clicks they stand for.

#include "support/orvane_fixture.h"
#include "window/screen_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

namespace orvane::testing {
namespace {

class Keyboard : public OrvaneFixture {
  protected:
    void show_active() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    std::vector<QScrollBar*> bars() const {
        return {window->control<QScrollBar>("Vposch1"),  window->control<QScrollBar>("Vposch2"),
                window->control<QScrollBar>("VScroll1"), window->control<QScrollBar>("VScroll2"),
                window->control<QScrollBar>("HScroll1"), window->control<QScrollBar>("HScroll2")};
    }
};

TEST_F(Keyboard, EveryKeyOnEveryScrollBarFromTheMiddleAndBothEnds) {
    // Right, Down and PageDown raise the value on every bar, Left, Up and PageUp lower it.
    const struct {
        Qt::Key key;
        const char* name;
        int singles, pages; // steps taken; a key to an end has none
        int end;            // -1 Home, +1 End, 0 neither
    } keys[] = {
        {Qt::Key_Right, "Right", 1, 0, 0},       {Qt::Key_Left, "Left", -1, 0, 0},
        {Qt::Key_Down, "Down", 1, 0, 0},         {Qt::Key_Up, "Up", -1, 0, 0},
        {Qt::Key_PageDown, "PageDown", 0, 1, 0}, {Qt::Key_PageUp, "PageUp", 0, -1, 0},
        {Qt::Key_Home, "Home", 0, 0, -1},        {Qt::Key_End, "End", 0, 0, 1},
    };
    for (QScrollBar* bar : bars()) {
        const int middle = (bar->minimum() + bar->maximum()) / 2;
        for (const int from : {bar->minimum(), middle, bar->maximum()}) {
            for (const auto& k : keys) {
                SCOPED_TRACE(bar->objectName().toStdString() + " from " + std::to_string(from) +
                             " " + k.name);
                bar->setValue(from);
                QTest::keyClick(bar, k.key);
                int expected = from + k.singles * bar->singleStep() + k.pages * bar->pageStep();
                if (k.end != 0)
                    expected = k.end < 0 ? bar->minimum() : bar->maximum();
                EXPECT_EQ(bar->value(), std::clamp(expected, bar->minimum(), bar->maximum()));
            }
        }
    }
}

TEST_F(Keyboard, RightMovesTheTimeCursorLineToTheRight) {
    start();
    std::vector<Screen::DrawnLine> lines;
    window->screen.line_log = &lines;
    const auto cursor_x = [&] {
        lines.clear();
        window->int_Greed();
        return lines.at(2 * 51).x1; // after the two voltage cursors' dashes
    };
    window->control<QScrollBar>("HScroll1")->setValue(2);
    const int before = cursor_x();
    QTest::keyClick(window->control<QScrollBar>("HScroll1"), Qt::Key_Right);
    EXPECT_EQ(window->control<QScrollBar>("HScroll1")->value(), 3);
    EXPECT_EQ(cursor_x(), before + 1);
    window->screen.line_log = nullptr;
}

// The stop after `w` that Tab (or Backtab) reaches, found by pressing the key.
QWidget* press(QWidget* w, Qt::Key key) {
    QTest::keyClick(w, key);
    return QApplication::focusWidget();
}

TEST_F(Keyboard, TabVisitsEveryStopOnceWithAVisibleMarkAndTheScreenUnchanged) {
    start();
    window->Plot_data();
    show_active();
    // Styles mark the focus once the keyboard has moved it, as the first Tab does.
    window->control<QScrollBar>("HScroll2")->setFocus(Qt::TabFocusReason);
    QWidget* w = press(window->control<QScrollBar>("HScroll2"), Qt::Key_Tab);
    ASSERT_EQ(w, window->control<QPushButton>("Single_swp"));
    std::vector<std::string> visited;
    do {
        ASSERT_NE(w, nullptr);
        visited.push_back(w->objectName().toStdString());
        const QImage focused = w->grab().toImage();
        QWidget* next = press(w, Qt::Key_Tab);
        const QImage unfocused = w->grab().toImage();
        EXPECT_NE(focused, unfocused) << "no focus mark on " << visited.back();
        if (w == window->control<ScreenView>("screen")) {
            // In device pixels: the suite also runs on a scaled display.
            const QImage picture = window->screen.image().convertToFormat(focused.format());
            const qreal r = picture.devicePixelRatio();
            const QPoint corner = window->control<ScreenView>("screen")->contentsRect().topLeft();
            const QRect inside(qRound(corner.x() * r), qRound(corner.y() * r), picture.width(),
                               picture.height());
            EXPECT_EQ(focused.copy(inside), picture);
            EXPECT_EQ(unfocused.copy(inside), picture);
        }
        w = next;
    } while (w != window->control<QPushButton>("Single_swp") && visited.size() < 60);
    // One stop per option group: the selected option after start-up.
    const std::vector<std::string> expected = {
        "Single_swp", "screen",  "Ch1_1000mv",  "Ch2_1000mv", "Ch1_dc",   "Ch2_dc",
        "Vposch1",    "Vposch2", "Time_0010ms", "Auto_run",   "Mode_ALT", "Load_data",
        "Save_data",  "Comport", "VScroll1",    "VScroll2",   "HScroll1", "HScroll2"};
    EXPECT_EQ(visited, expected);
}

TEST_F(Keyboard, TabAndBacktabEnterEachGroupOnItsSelectedOptionWhereSpaceChangesNothing) {
    start();
    // Neither the first nor the last option of any group.
    for (const char* name :
         {"Ch1_0100mv", "Ch2_0500mv", "Ch1_gnd", "Ch2_gnd", "Time_0050ms", "Mode_CH2", "One_shoot"})
        Orvane::select(option(name));
    show_active();
    port->sent.clear();
    std::set<QAbstractButton*> selected;
    for (QButtonGroup* g : window->findChildren<QButtonGroup*>())
        selected.insert(g->checkedButton());
    ASSERT_EQ(selected.size(), 7u);

    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
        window->control<QPushButton>("Single_swp")->setFocus(Qt::TabFocusReason);
        std::set<QAbstractButton*> entered;
        QWidget* w = press(window->control<QPushButton>("Single_swp"), key);
        for (int i = 0; w != window->control<QPushButton>("Single_swp") && i < 60; ++i) {
            if (auto* r = qobject_cast<QRadioButton*>(w)) {
                EXPECT_TRUE(r->isChecked()) << r->objectName().toStdString();
                EXPECT_TRUE(entered.insert(r).second) << r->objectName().toStdString();
                QTest::keyClick(r, Qt::Key_Space);
                EXPECT_TRUE(r->isChecked());
            }
            w = press(w, key);
        }
        EXPECT_EQ(entered, selected);
    }
    EXPECT_EQ(port->sent, "");
}

TEST_F(Keyboard, ArrowsStillMoveTheSelectionWithinAGroupAndTabFollowsIt) {
    start();
    show_active();
    window->control<QRadioButton>("Ch1_1000mv")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->control<QRadioButton>("Ch1_1000mv"), Qt::Key_Down);
    QRadioButton* two_volts = option("Ch1_2000mv");
    EXPECT_TRUE(two_volts->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), two_volts);
    EXPECT_EQ(port->sent, "H");
    // The group's stop moved with the selection.
    window->control<ScreenView>("screen")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(window->control<ScreenView>("screen"), Qt::Key_Tab), two_volts);
}

TEST_F(Keyboard, ThePortDialogsNumbersAreOneStopOnTheChosenNumber) {
    std::vector<std::string> stops;
    dialog_script = [&](Com_sel& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        Orvane::select(d.Option[4]);
        d.Com_exit->setFocus(Qt::TabFocusReason);
        QWidget* w = d.Com_exit;
        for (int i = 0; i < 3; ++i)
            stops.push_back((w = press(w, Qt::Key_Tab))->objectName().toStdString());
        for (int i = 0; i < 2; ++i)
            stops.push_back((w = press(w, Qt::Key_Backtab))->objectName().toStdString());
        d.Com_exit_Click();
    };
    start();
    window->Comport_Click();
    EXPECT_EQ(stops,
              (std::vector<std::string>{"Option5", "Compset", "Com_exit", "Compset", "Option5"}));
}

// What a key or a click left behind: the bytes sent, the run state and the file dialogs shown.
struct Outcome {
    std::string sent;
    bool timer_on;
    bool auto_run;
    int file_dialogs;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "sent \"" << o.sent << "\" timer " << o.timer_on << " AR " << o.auto_run << " dialogs "
        << o.file_dialogs;
}

struct ShortcutCase {
    const char* name;
    QKeySequence keys;
    const char* button;
    const char* before; // option selected first, or nothing
    Outcome expected;
};

void PrintTo(const ShortcutCase& c, std::ostream* os) {
    *os << c.name;
}

const ShortcutCase kShortcuts[] = {
    {"F5TakesOneFrame", QKeySequence(Qt::Key_F5), "Single_swp", nullptr, {"S", true, true, 0}},
    {"RStartsTheSweeps", QKeySequence(Qt::Key_R), "Auto_run", "One_shoot", {"", true, true, 0}},
    {"RWhileRunningChangesNothing",
     QKeySequence(Qt::Key_R),
     "Auto_run",
     nullptr,
     {"", true, true, 0}},
    {"SStopsThem", QKeySequence(Qt::Key_S), "One_shoot", nullptr, {"", false, false, 0}},
    {"SWhileStoppedChangesNothing",
     QKeySequence(Qt::Key_S),
     "One_shoot",
     "One_shoot",
     {"", false, false, 0}},
    {"CtrlSSaves", QKeySequence(Qt::CTRL | Qt::Key_S), "Save_data", nullptr, {"", true, true, 1}},
    {"CtrlOLoads", QKeySequence(Qt::CTRL | Qt::Key_O), "Load_data", nullptr, {"", true, true, 1}},
};

// Each row twice from a fresh window, by its key and by the click it stands for: both must
// leave the row's outcome, so the key does exactly what the click does.
class Shortcut : public Keyboard,
                 public ::testing::WithParamInterface<std::tuple<ShortcutCase, bool>> {};

TEST_P(Shortcut, DoesExactlyWhatTheClickDoesAndItsTooltipSaysSo) {
    const auto& [row, use_key] = GetParam();
    start();
    int dialogs = 0;
    window->CommonDialog1.chooser = [&](QWidget*, const QString&, const QString&) {
        ++dialogs;
        return std::optional<QString>();
    };
    if (row.before)
        Orvane::select(option(row.before));
    show_active();
    port->sent.clear();
    auto* button = window->findChild<QAbstractButton*>(row.button);
    ASSERT_NE(button, nullptr);
    if (use_key) {
        const QKeyCombination k = row.keys[0];
        QTest::keyClick(window.get(), k.key(), k.keyboardModifiers());
    } else {
        button->click();
    }
    const Outcome outcome{port->sent, window->acquisition().timer().Enabled(),
                          window->control<QRadioButton>("Auto_run")->isChecked(), dialogs};
    EXPECT_TRUE(button->toolTip().contains(row.keys.toString(QKeySequence::NativeText)))
        << button->toolTip().toStdString();
    EXPECT_EQ(outcome, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Shortcut,
                         ::testing::Combine(::testing::ValuesIn(kShortcuts), ::testing::Bool()),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "_ByKey" : "_ByClick");
                         });

} // namespace
} // namespace orvane::testing
