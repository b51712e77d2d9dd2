// The windows beside the main one as a keyboard user and a screen reader meet them: Escape and
// the window keys from inside each, the History's list and picture, the Measurements table as
// a reader sees it, the Stop when dialog's complaint, and the Help's keys.

#include "core/analysis/xy_geometry.h"
#include "core/texts/help_text.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/accessible_roles.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/help_window.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/stop_when_dialog.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

std::string sine_frame(double amplitude) {
    return frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                      [=](int k) { return sine(k, 101.8, amplitude / 2); });
}

// What Qt tells the screen readers, as the at-spi bridge would hear it.
struct Heard {
    QAccessible::Event type;
    QObject* object;
    int child;
    QString name;
};
std::vector<Heard>* heard = nullptr;

void listen(QAccessibleEvent* event) {
    if (!heard)
        return;
    QString name;
    if (QAccessibleInterface* i = event->accessibleInterface())
        name = i->text(QAccessible::Name);
    heard->push_back({event->type(), event->object(), event->child(), name});
}

class ToolWindows : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        tools->places_path = path("orvane.conf");
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        heard = nullptr;
        listen_for_tests(nullptr);
        OrvaneFixture::TearDown();
    }

    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
    }

    // From here on, what the readers would be told is kept in `events`.
    void hear() {
        events.clear();
        heard = &events;
        listen_for_tests(listen);
    }

    // Focus in `w`, as after a click in it, so that its keys go to it; returns where they go.
    static QWidget* focus(QWidget* w) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QWidget* in = QApplication::focusWidget();
        return in && in->window() == w ? in : w;
    }

    FrameTools* tools = nullptr;
    std::vector<Heard> events;
};

TEST_F(ToolWindows, EscapeClosesEachAndItsOwnKeyTypedInsideClosesItToo) {
    struct Row {
        const char* name;
        std::function<QWidget*()> open;
        // The key that opens it from the main window; typed inside, it closes a window that
        // has a check mark in the menu, and only brings up the others.
        QKeySequence key;
        bool key_closes;
    };
    const std::vector<Row> rows{
        {"Measurements",
         [&] {
             tools->measurements->trigger();
             return tools->measurements_window();
         },
         QKeySequence(Qt::CTRL | Qt::Key_M), true},
        {"Spectrum",
         [&] {
             tools->spectrum->trigger();
             return tools->spectrum_window();
         },
         QKeySequence(Qt::CTRL | Qt::Key_F), true},
        {"XY",
         [&] {
             tools->xy->trigger();
             return tools->xy_window();
         },
         QKeySequence(Qt::CTRL | Qt::Key_X), true},
        {"History",
         [&] {
             tools->kept_frames->history_action->trigger();
             return static_cast<QWidget*>(tools->kept_frames->history_window());
         },
         QKeySequence(Qt::CTRL | Qt::Key_H), false},
        {"Help",
         [&] {
             tools->help->trigger();
             return static_cast<QWidget*>(tools->help_window());
         },
         QKeySequence(Qt::Key_F1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* w = row.open();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(focus(w), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible()) << "Escape";

        EXPECT_EQ(row.open(), w);
        QTest::keySequence(focus(w), row.key);
        EXPECT_EQ(w->isVisible(), !row.key_closes) << row.key.toString().toStdString();
        w->close();

        // Another window's key works from inside it as from the main window.
        row.open();
        QTest::keySequence(focus(w), QKeySequence(Qt::CTRL | Qt::Key_M));
        EXPECT_TRUE(tools->measurements->isChecked() != (std::string(row.name) == "Measurements"));
        if (tools->measurements_window())
            tools->measurements_window()->close();
        w->close();
    }
}

// Going to the oldest of many frames keeps the arrival times in view: the list's own Ctrl+End
// went to the last column too and scrolled sideways.
TEST_F(ToolWindows, HistoryEndGoesToTheOldestFrameWithoutScrollingSidewaysAndItsPictureIsNamed) {
    for (int i = 0; i < 300; ++i)
        cycle(sine_frame(4000 + i));
    tools->kept_frames->history_action->trigger();
    HistoryWindow* h = tools->kept_frames->history_window();
    ASSERT_NE(h, nullptr);
    // Narrower than its columns, so that there is something to scroll sideways.
    h->resize(h->minimumSizeHint().width(), h->height());
    focus(h);
    QTableView* list = h->list();
    list->setFocus();
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End),
          QKeySequence(Qt::CTRL | Qt::Key_Home)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        QTest::keySequence(list, keys);
        const int want = keys[0].key() == Qt::Key_Home ? 0 : list->model()->rowCount() - 1;
        EXPECT_EQ(list->currentIndex().row(), want);
        EXPECT_EQ(list->currentIndex().column(), 0);
        EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    }

    auto* picture = h->findChild<QWidget*>(QStringLiteral("history_screen"));
    ASSERT_NE(picture, nullptr);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(picture);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Graphic);
    EXPECT_FALSE(spoken->text(QAccessible::Name).isEmpty());
}

// A reader walks the table by its columns: without a math trace there is no third one, not even
// a hidden one without a heading; and it is told when a value changes under it.
TEST_F(ToolWindows, MeasurementsHasOnlyTheColumnsItShowsAndSaysWhenAValueChanges) {
    cycle(sine_frame(8000));
    tools->measurements->trigger();
    MeasurementsWindow* m = tools->measurements_window();
    ASSERT_NE(m, nullptr);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m->table());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->columnCount(), 2);
    for (int c = 0; c < table->tableInterface()->columnCount(); ++c)
        EXPECT_FALSE(table->tableInterface()->columnDescription(c).isEmpty()) << c;

    m->show_frame(window->shown_frame().samples_at(window->panel()), MathOp::Ch1MinusCh2);
    EXPECT_EQ(table->tableInterface()->columnCount(), 3);
    EXPECT_EQ(table->tableInterface()->columnDescription(2), "Math: CH1 - CH2");
    EXPECT_TRUE(m->shows_math());
    m->show_frame(window->shown_frame().samples_at(window->panel()));
    EXPECT_EQ(table->tableInterface()->columnCount(), 2);
    EXPECT_FALSE(m->shows_math());

    hear();
    const QString before = m->value(1, 0);
    cycle(sine_frame(4000));
    ASSERT_NE(m->value(1, 0), before);
    bool told = false;
    for (const Heard& e : events)
        told |= e.type == QAccessible::NameChanged && e.name == m->value(1, 0);
    EXPECT_TRUE(told) << "no event named the new peak-to-peak " << m->value(1, 0).toStdString();

    // The same frame again changes nothing, and tells nothing.
    events.clear();
    cycle(sine_frame(4000));
    for (const Heard& e : events)
        EXPECT_NE(e.type, QAccessible::NameChanged) << e.name.toStdString();
}

TEST_F(ToolWindows, AConditionThatCannotBeReadIsAnnouncedAsAnAlert) {
    hear();
    QString role_name;
    QAccessible::Role role = QAccessible::NoRole;
    tools->kept_frames->exec_stop_when = [&](StopWhenDialog& d) {
        d.text->setPlainText(QStringLiteral("CH3.freq<45"));
        d.buttons->button(QDialogButtonBox::Ok)->click();
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(d.problem);
        ASSERT_NE(i, nullptr);
        role = i->role();
        role_name = i->text(QAccessible::Name);
        bool alerted = false;
        for (const Heard& e : events)
            alerted |= e.type == QAccessible::Alert && e.object == d.problem;
        EXPECT_TRUE(alerted);
    };
    tools->kept_frames->stop_when_action->trigger();
    EXPECT_EQ(role, QAccessible::AlertMessage);
    EXPECT_TRUE(role_name.contains(QStringLiteral("'CH3' is not a channel")))
        << role_name.toStdString();
}

// At the screen's own places the figure's middle lay two divisions right of the centre and two
// below it: opened for the first time, XY centres each channel and names its scale.
TEST_F(ToolWindows, XyOpensWithItsFigureWhollyOnThePlotAndItsScaleUnderIt) {
    cycle(sine_frame(12000));
    tools->xy->trigger();
    XyWindow* x = tools->xy_window();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->centred->isChecked());
    const ScreenTraces traces = window->screen_traces();
    constexpr int kLow = kXyMargin, kHigh = kXyMargin + kXyDivision * kXyDivisions;
    for (const XyPoint& p : xy_points(window->shown_frame().rows, traces.Vposch1, traces.Vposch2,
                                      x->centred->isChecked())) {
        ASSERT_TRUE(p.x >= kLow && p.x <= kHigh && p.y >= kLow && p.y <= kHigh)
            << p.x << "," << p.y;
    }
    EXPECT_EQ(x->axes_text(), "CH1 across, 1 V/div: -4.000 V to 4.000 V\nCH2 up, 1 V/div: "
                              "-4.000 V to 4.000 V\neach centred on its 0 V");
    // No wider than the plot with its margins: the scale does not widen the window.
    EXPECT_LE(x->width(), kXySize + 40);
}

// The offscreen screen is 800 px wide, narrower than the History at its own width, as a 1280 px
// screen is at scale 1.5: the list gives up width and every button stays on the screen.
TEST_F(ToolWindows, HistoryNarrowsToASmallScreenWithEveryButtonOnIt) {
    for (int i = 0; i < 3; ++i)
        cycle(sine_frame(4000 + i));
    tools->kept_frames->history_action->trigger();
    HistoryWindow* h = tools->kept_frames->history_window();
    ASSERT_NE(h, nullptr);
    QApplication::processEvents();
    const QRect screen = window->QWidget::screen()->availableGeometry();
    ASSERT_LT(screen.width(), 900);
    EXPECT_TRUE(screen.contains(h->frameGeometry()))
        << h->frameGeometry().width() << " wide on " << screen.width();
    for (const QPushButton* b : h->findChildren<QPushButton*>())
        EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            << b->text().toStdString();
}

// A screen too small for the main window (a large display scale): its controls scroll in a
// window that fits the screen, and the user is told once.
TEST_F(ToolWindows, AMainWindowTooBigForItsScreenScrollsOnItAndIsToldOnce) {
    std::vector<std::string> told;
    tools->show_notice = [&](const QString& title, const QString& text) {
        told.push_back((title + ": " + text).toStdString());
    };
    tools->fit_to_screen();
    EXPECT_TRUE(told.empty()) << "the offscreen screen holds it";
    EXPECT_EQ(tools->main_scroll(), nullptr);
    const QRect small(0, 0, 500, 400);
    window->move(100, 100);
    tools->fit_to_screen(small);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("reached with scroll bars"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("QT_SCALE_FACTOR="), std::string::npos) << told[0];
    ASSERT_NE(tools->main_scroll(), nullptr);
    EXPECT_EQ(window->frameGeometry(), small);
    tools->fit_to_screen(small);
    EXPECT_EQ(told.size(), 1u);
}

// The keys and their meanings are read as one line each: a table put frame marks (U+FDD0 and
// its neighbours) into the text between them, which readers spoke.
TEST_F(ToolWindows, HelpReadsEachKeyWithItsMeaningOnOneLine) {
    tools->help->trigger();
    const QString text = tools->help_window()->text();
    for (const QChar c : text)
        EXPECT_FALSE(c.unicode() >= 0xFDD0 && c.unicode() <= 0xFDEF)
            << std::hex << int{c.unicode()};
    const QStringList lines = text.split(u'\n');
    for (const KeyHelp& k : kKeyHelp) {
        const QString keys =
            QString::fromUtf8(k.keys.data(), static_cast<qsizetype>(k.keys.size()));
        const QString does =
            QString::fromUtf8(k.does.data(), static_cast<qsizetype>(k.does.size()));
        bool together = false;
        for (const QString& line : lines)
            together |= line.contains(keys) && line.contains(does);
        EXPECT_TRUE(together) << k.keys;
    }
}

} // namespace
} // namespace orvane::testing
