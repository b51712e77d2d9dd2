// The mask in the window on a fake port: its dialog (sources, keyboard, refusals, Clear), the
// band on the screen only while a mask is set, the frames the trigger aligns tested and counted
// in the Measurements window, the History's marks and choice, and the stop at the first failure.

#include "core/analysis/frame_mask.h"
#include "drawing/mask_drawing.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/mask_dialog.h"
#include "window/screen_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace orvane::testing {
namespace {

// A sine of 100 samples a period, 2 V either way at 1 V/div, starting at `phase`; with a glitch,
// three samples pushed up by 1.5 divisions from sample 300.
std::string sine_frame(int phase, bool glitch = false) {
    return frame_text(
        [=](int k) {
            return sine(k + phase, 100, 6570) + (glitch && k >= 300 && k < 303 ? 4900 : 0);
        },
        [](int) { return 32768.0; });
}

int pixels_of(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

class MaskWindow : public OrvaneFixture {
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
    // The dialog from the screen's menu, worked by `script`, which ends it itself.
    void through_dialog(const std::function<void(MaskDialog&)>& script) {
        tools->exec_mask = [&script](MaskDialog& d) { script(d); };
        tools->mask->trigger();
    }
    static void ok(MaskDialog& d) { d.buttons->button(QDialogButtonBox::Ok)->click(); }

    FrameTools* tools = nullptr;
    std::optional<QString> chosen_file_;
};

TEST_F(MaskWindow, DialogIsReachedByTheKeyboardAndRefusesWhatCannotBeUsed) {
    cycle(sine_frame(0));
    cycle(sine_frame(0));
    write_file("garbled.txt", "not a waveform file\n");
    through_dialog([&](MaskDialog& d) {
        // No mask and no reference yet: the shown frame is offered first.
        EXPECT_EQ(d.keep, nullptr);
        EXPECT_FALSE(d.from_reference->isEnabled());
        EXPECT_TRUE(d.from_frame->isChecked());
        EXPECT_FALSE(d.clear->isEnabled());
        EXPECT_FALSE(d.trigger_note->isHidden()) << "the trigger is off: told nothing is tested";
        EXPECT_DOUBLE_EQ(d.tolerance->value(), 0.2);
        // Every control named for a reader and reached by Tab; one letter each.
        const std::vector<QWidget*> controls{d.from_frame, d.from_file, d.file,
                                             d.browse,     d.tolerance, d.ch1,
                                             d.ch2,        d.stop,      d.clear};
        std::set<QWidget*> reached;
        QWidget* w = d.from_frame;
        for (int i = 0; i < 60; ++i, w = w->nextInFocusChain())
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                reached.insert(w);
        for (QWidget* c : controls) {
            if (c == d.clear)
                continue; // not enabled without a mask
            EXPECT_TRUE(reached.count(c)) << c->objectName().toStdString();
        }
        for (QWidget* c : controls)
            if (c != d.clear) {
                EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
            }
        std::set<QChar> letters;
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
            if (const qsizetype at = b->text().indexOf(u'&'); at >= 0) {
                EXPECT_TRUE(letters.insert(b->text()[at + 1].toLower()).second)
                    << b->text().toStdString();
            }
        for (QLabel* label : d.findChildren<QLabel*>())
            if (const qsizetype at = label->text().indexOf(u'&'); at >= 0) {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
                EXPECT_TRUE(letters.insert(label->text()[at + 1].toLower()).second);
            }

        // No channel, then a file that is none: the dialog stays, saying why.
        d.ch1->setChecked(false);
        d.ch2->setChecked(false);
        ok(d);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(d.problem->text(), "Choose CH1, CH2 or both.");
        d.ch1->setChecked(true);
        chosen_file_ = path("garbled.txt");
        window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
            return chosen_file_;
        };
        d.browse->click();
        EXPECT_TRUE(d.from_file->isChecked());
        EXPECT_EQ(d.file->text(), path("garbled.txt"));
        ok(d);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(d.problem->text().startsWith("Could not load " + path("garbled.txt") + ": "))
            << d.problem->text().toStdString();
        // Escape leaves it as it was.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    EXPECT_FALSE(window->overlays().mask().on());

    // From a saved waveform file, named as typed.
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("ref.txt"));
    };
    window->Save_data_Click();
    through_dialog([](MaskDialog& d) {
        d.from_file->setChecked(true);
        ok(d);
        EXPECT_EQ(d.problem->text(), "Name a waveform file, or choose another source.");
        d.browse->click();
        d.tolerance->setValue(0.5);
        d.stop->setChecked(true);
        ok(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    ASSERT_TRUE(window->overlays().mask().on());
    const MaskChoice& c = *window->overlays().mask().choice();
    EXPECT_EQ(c.name, "ref.txt");
    EXPECT_DOUBLE_EQ(c.tolerance, 0.5);
    EXPECT_TRUE(c.ch1 && c.stop_at_failure);
    EXPECT_EQ(c.counts.ch1, window->shown_frame().raw.ch1);

    // Again: the mask set is offered first and kept with a new tolerance; Clear takes it away.
    through_dialog([](MaskDialog& d) {
        ASSERT_NE(d.keep, nullptr);
        EXPECT_TRUE(d.keep->isChecked());
        EXPECT_TRUE(d.keep->text().contains("ref.txt"));
        EXPECT_TRUE(d.stop->isChecked());
        d.tolerance->setValue(1);
        ok(d);
    });
    EXPECT_DOUBLE_EQ(window->overlays().mask().choice()->tolerance, 1);
    EXPECT_EQ(window->overlays().mask().choice()->name, "ref.txt");
    through_dialog([](MaskDialog& d) { d.clear->click(); });
    EXPECT_FALSE(window->overlays().mask().on());
}

TEST_F(MaskWindow, AlignedFramesAreTestedCountedMarkedAndStopTheRun) {
    cycle(sine_frame(0));
    cycle(sine_frame(0));
    const QImage plain = window->screen.image().copy();
    tools->measurements->trigger();
    MeasurementsWindow* m = tools->measurements_window();
    ASSERT_NE(m, nullptr);

    // From the shown frame, with the trigger still off: drawn, and nothing tested, as told.
    through_dialog([](MaskDialog& d) {
        d.from_frame->setChecked(true);
        ok(d);
    });
    ASSERT_TRUE(window->overlays().mask().on());
    const QImage banded = window->screen.image().copy();
    EXPECT_GT(pixels_of(banded, kMaskEdgeColour) - pixels_of(plain, kMaskEdgeColour), 600)
        << "both edges of CH1's band";
    cycle(sine_frame(7, true));
    EXPECT_EQ(m->mask_text(), "Mask: not tested while the trigger is off");
    // The screen's tooltip names the dim band for a reader who cannot see it.
    EXPECT_TRUE(window->view()->toolTip().contains(
        QRegularExpression("\n\nMask from the frame of [0-9:]+ on CH1, 0.2 div either side. Mask: "
                           "not tested while the trigger is off$")))
        << window->view()->toolTip().toStdString();
    EXPECT_EQ(pixels_of(window->screen.image(), kMaskOutsideColour), 0);

    // Cleared, the screen is exactly as it was without it.
    tools->set_mask(std::nullopt);
    cycle(sine_frame(0));
    EXPECT_EQ(window->screen.image(), plain);
    EXPECT_EQ(m->mask_text(), "");
    EXPECT_FALSE(window->view()->toolTip().contains("Mask"));

    // The trigger on, the mask again: frames at other phases are aligned onto it and pass; the
    // glitch fails, is ringed, counted, kept and shown in the History.
    window->set_trigger(TriggerSettings{});
    through_dialog([](MaskDialog& d) {
        EXPECT_TRUE(d.trigger_note->isHidden());
        d.from_frame->setChecked(true);
        ok(d);
    });
    for (const int phase : {13, 29, 41})
        cycle(sine_frame(phase));
    EXPECT_EQ(m->mask_text(), "Mask: 3 passed, 0 failed");
    EXPECT_EQ(pixels_of(window->screen.image(), kMaskOutsideColour), 0);
    cycle(sine_frame(57, true));
    EXPECT_EQ(m->mask_text(), "Mask: 3 passed, 1 failed");
    EXPECT_GT(pixels_of(window->screen.image(), kMaskOutsideColour), 10);
    EXPECT_TRUE(m->findChild<QLabel*>("mask_verdicts")
                    ->toolTip()
                    .contains("samples of CH1 from "
                              "column"));
    EXPECT_TRUE(window->acquisition().timer().Enabled()) << "no stop asked for";
    // The next clean frame takes the rings away.
    cycle(sine_frame(3));
    EXPECT_EQ(pixels_of(window->screen.image(), kMaskOutsideColour), 0);

    const FrameHistory& h = tools->kept_frames->history().history();
    ASSERT_TRUE(h.newest(1).mask);
    EXPECT_TRUE(h.newest(1).mask->failed());
    const std::vector<int>& outside = h.newest(1).mask->test.outside[0];
    ASSERT_FALSE(outside.empty());
    // Samples 300..302 of a frame moved by its shift.
    EXPECT_EQ(outside.front(), 300 + h.newest(1).mask->shift);
    EXPECT_LE(outside.size(), 3u);
    ASSERT_TRUE(h.newest(0).mask);
    EXPECT_FALSE(h.newest(0).mask->failed());

    tools->kept_frames->open_history();
    HistoryWindow* history = tools->kept_frames->history_window();
    ASSERT_NE(history, nullptr);
    history->select_row(0);
    EXPECT_EQ(pixels_of(history->image(), kMaskOutsideColour), 0);
    EXPECT_GT(pixels_of(history->image(), kMaskEdgeColour), 600);
    history->select_row(1);
    EXPECT_GT(pixels_of(history->image(), kMaskOutsideColour), 10);
    const QModelIndex row = history->list()->model()->index(history->filter().view_row(1), 0);
    EXPECT_TRUE(row.data(Qt::ToolTipRole).toString().contains("Outside the mask: "));
    const int outside_choice = history->show_choice->findText("Outside the mask");
    ASSERT_GE(outside_choice, 0);
    history->show_choice->setCurrentIndex(outside_choice);
    EXPECT_EQ(history->list()->model()->rowCount(), 1);
    history->show_choice->setCurrentIndex(history->show_choice->findText("Within the mask"));
    EXPECT_EQ(history->list()->model()->rowCount(), 4);
    history->show_choice->setCurrentIndex(0);

    // Reset starts the counts again; asked to stop, the first frame outside stops the run.
    m->reset->click();
    EXPECT_EQ(m->mask_text(), "Mask: no frame yet");
    through_dialog([](MaskDialog& d) {
        d.stop->setChecked(true);
        ok(d);
    });
    cycle(sine_frame(21));
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    cycle(sine_frame(61, true));
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_TRUE(option("One_shoot")->isChecked());
    EXPECT_EQ(m->mask_text(), "Mask: 1 passed, 1 failed");
    EXPECT_GT(pixels_of(window->screen.image(), kMaskOutsideColour), 10) << "the failure stays";
}

} // namespace
} // namespace orvane::testing
