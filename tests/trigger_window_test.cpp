// The trigger in the window: set in its dialog from the screen's menu and remembered, shown by
// its marks, the tooltip and the screen's description, and kept with each frame in the History.

#include "core/frame/trigger.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/screen_view.h"
#include "window/trigger_dialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

namespace orvane::testing {
namespace {

// A sine of 100 samples a period, 2 V either way at 1 V/div, on both channels.
const std::string kSine = frame_text([](int k) { return sine(k + 30, 100, 6570); },
                                     [](int k) { return sine(k, 100, 6570); });
const std::string kFlat = frame_text([](int) { return 32768.0; }, [](int) { return 32768.0; });

class TriggerWindow : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        tools->places_path = path("orvane.conf");
    }
    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
    }
    // The dialog from the menu, with `script` working its controls; true when it clicked OK.
    void through_dialog(const std::function<void(TriggerDialog&)>& script) {
        tools->exec_trigger = [&script](TriggerDialog& d) {
            script(d);
            d.buttons->button(QDialogButtonBox::Ok)->click();
            return d.result() == QDialog::Accepted;
        };
        tools->trigger->trigger();
    }
    QString description() const {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window->view());
        return a ? a->text(QAccessible::Description) : QString();
    }

    FrameTools* tools = nullptr;
};

TEST_F(TriggerWindow, SetInItsDialogShownOnTheScreenAndRemembered) {
    cycle(kSine);
    cycle(kSine);
    const QImage untriggered = window->screen.image().copy();
    const QString plain_tip = window->view()->toolTip();
    const QString plain_description = description();

    through_dialog([](TriggerDialog& d) {
        // Off at first: only the tick can be reached, and every control is named for a reader
        // and reached by Tab from it, in the order they stand.
        EXPECT_FALSE(d.on->isChecked());
        EXPECT_FALSE(d.level->isEnabled());
        const std::vector<QWidget*> controls{d.on,       d.source,     d.slope, d.level,
                                             d.position, d.hysteresis, d.mode};
        d.on->setChecked(true);
        std::set<QWidget*> reached;
        QWidget* w = d.on;
        for (int i = 0; i < 40; ++i, w = w->nextInFocusChain())
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                reached.insert(w);
        for (QWidget* c : controls) {
            EXPECT_TRUE(reached.count(c)) << c->objectName().toStdString();
            EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
        }
        for (QLabel* label : d.findChildren<QLabel*>()) {
            if (label->text().contains(u'&')) {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
        // One step of the level is one screen unit at 1 V/div.
        EXPECT_NEAR(d.level->singleStep(), 0.02, 1e-6);
        d.level->setValue(0.5);
        d.position->setValue(40);
    });
    const TriggerSettings want{
        TriggerSource::Ch1, TriggerSlope::Rising, 0.5, kDefaultHysteresisDivisions, 0.4,
        TriggerMode::Auto};
    ASSERT_EQ(window->overlays().choices().trigger, want);

    // The shown frame is aligned at once, and so is each one after it.
    EXPECT_TRUE(window->shown_frame().triggered());
    cycle(kSine);
    const Frame& f = window->shown_frame();
    ASSERT_TRUE(f.triggered());
    EXPECT_LE(std::abs(f.trigger->point->crossing + f.trigger->point->shift - 207), 0.5);
    const QString state = QStringLiteral("Trigger CH1 rising at 0.50 V, Auto, triggered");
    EXPECT_TRUE(window->view()->toolTip().contains(state))
        << window->view()->toolTip().toStdString();
    EXPECT_TRUE(description().contains(state)) << description().toStdString();
    EXPECT_TRUE(description().startsWith(plain_description));

    // The marks: the level at the right edge, on the row a 0.5 V sample is drawn on, and the
    // column at the top, in CH1's colour; no trace where the moved frame has no sample.
    const QImage& screen = window->screen.image();
    const int v1 = window->control<QScrollBar>("Vposch1")->value();
    EXPECT_EQ(screen.pixel(516, v1 + sample_row(0x8000 + 1642)), qRgb(0, 255, 0));
    EXPECT_EQ(screen.pixel(207, 2), qRgb(0, 255, 0));
    for (int x = 3; x < f.columns.first; ++x)
        for (int y = 6; y < Screen::kHeight; ++y)
            ASSERT_NE(screen.pixel(x, y), qRgb(0, 255, 0)) << x << "," << y;
    EXPECT_NE(screen, untriggered);

    // Remembered for the next start.
    QSettings saved(path("orvane.conf"), QSettings::IniFormat);
    EXPECT_EQ(trigger_named(saved.value("trigger/choice").toString().toStdString()), want);

    // Off again: the screen, the tooltip and the description as before it was ever on.
    through_dialog([](TriggerDialog& d) {
        EXPECT_TRUE(d.on->isChecked());
        EXPECT_DOUBLE_EQ(d.level->value(), 0.5);
        d.on->setChecked(false);
    });
    EXPECT_FALSE(window->overlays().choices().trigger);
    cycle(kSine);
    EXPECT_EQ(window->screen.image(), untriggered);
    EXPECT_EQ(window->view()->toolTip(), plain_tip);
    EXPECT_EQ(description(), plain_description);
    QSettings after(path("orvane.conf"), QSettings::IniFormat);
    EXPECT_EQ(after.value("trigger/choice").toString(), QString());
}

// Waiting for its edge, Normal and Single go on showing the last frame they handed on, as a
// scope does; the cycle's own graticule, put back before each read, must not stand alone.
TEST_F(TriggerWindow, WhileNothingTriggersTheLastTriggeredFrameStaysOnTheScreen) {
    for (const TriggerMode mode : {TriggerMode::Normal, TriggerMode::Single}) {
        SCOPED_TRACE(static_cast<int>(mode));
        window->set_trigger(std::nullopt);
        cycle(kFlat);
        cycle(kFlat);
        const QImage bare = window->screen.image().copy();
        TriggerSettings s;
        s.mode = mode;
        window->set_trigger(s);
        cycle(kSine);
        cycle(kSine);
        ASSERT_TRUE(window->shown_frame().triggered());
        const QImage triggered = window->screen.image().copy();
        ASSERT_NE(triggered, bare);
        for (const std::string& nothing : {kFlat, std::string()}) {
            cycle(nothing);
            EXPECT_TRUE(window->shown_frame().triggered());
            EXPECT_TRUE(window->screen.image() == triggered)
                << "the screen changed after a read of " << nothing.size() << " characters";
        }
    }
}

TEST_F(TriggerWindow, TheNextStartTakesTheRememberedTrigger) {
    TriggerSettings s;
    s.source = TriggerSource::Ch2;
    s.mode = TriggerMode::Normal;
    {
        QSettings saved(path("orvane.conf"), QSettings::IniFormat);
        saved.setValue("trigger/choice", QString::fromStdString(trigger_name(s)));
    }
    tools->restore_trigger();
    EXPECT_EQ(window->overlays().choices().trigger, s);
    // Something unreadable there leaves it as it is.
    {
        QSettings saved(path("orvane.conf"), QSettings::IniFormat);
        saved.setValue("trigger/choice", "ch9,upwards");
    }
    window->set_trigger(std::nullopt);
    tools->restore_trigger();
    EXPECT_FALSE(window->overlays().choices().trigger);
}

// Each kept frame says whether and where it triggered, in a column of its own and in the Show
// choices; a frame kept while the trigger was off says nothing.
TEST_F(TriggerWindow, TheHistoryTellsWhetherAndWhereEachFrameTriggered) {
    cycle(kSine);
    cycle(kSine);
    window->set_trigger(TriggerSettings{});
    cycle(kSine);
    cycle(kFlat);
    cycle(kFlat); // the flat frame is read one cycle after its request
    HistoryModel& model = tools->kept_frames->history();
    const auto column = [&model](int row) {
        return model.data(model.index(row, HistoryModel::Trigger), Qt::DisplayRole)
            .toString()
            .toStdString();
    };
    ASSERT_GE(model.rowCount({}), 4);
    const HistoryEntry* newest = model.entry(0);
    ASSERT_TRUE(newest && newest->trigger);
    EXPECT_FALSE(newest->trigger->point);
    EXPECT_EQ(column(0), "untriggered");
    int triggered_row = -1;
    for (int row = 0; row < model.rowCount({}); ++row)
        if (column(row).starts_with("triggered at "))
            triggered_row = row;
    ASSERT_GE(triggered_row, 0);
    const HistoryEntry* t = model.entry(triggered_row);
    ASSERT_TRUE(t->trigger && t->trigger->point);
    EXPECT_EQ(column(triggered_row),
              trigger_outcome_text(*t->trigger)); // "triggered at" the edge's place as it came
    // The frame kept is the one that came, not the moved one.
    EXPECT_EQ(find_trigger(decode_counts(t->snapshot().Rx_data), TriggerSettings{}, 0.02f),
              t->trigger->point);
    EXPECT_EQ(column(model.rowCount({}) - 1), "");
    const std::vector<HistoryChoice> choices = standard_history_choices();
    const auto choice = [&choices](const char* name) {
        for (const HistoryChoice& c : choices)
            if (c.name == QLatin1String(name))
                return c.keeps;
        return std::function<bool(const HistoryEntry&)>();
    };
    ASSERT_TRUE(choice("Triggered") && choice("Untriggered"));
    EXPECT_TRUE(choice("Triggered")(*t));
    EXPECT_FALSE(choice("Untriggered")(*t));
    EXPECT_TRUE(choice("Untriggered")(*newest));
    EXPECT_FALSE(choice("Triggered")(*model.entry(model.rowCount({}) - 1)));
}

} // namespace
} // namespace orvane::testing
