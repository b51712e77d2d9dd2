// The analysis windows' own menus: the values, the spectrum and the pictures copied or saved
// through the save dialog, the spectrum on a logarithmic axis with a readout under the mouse,
// and XY centred on each channel's 0 V; both options kept for the next start.

#include "core/analysis/measurements.h"
#include "core/analysis/spectrum_axis.h"
#include "core/analysis/xy_geometry.h"
#include "drawing/analysis_pictures.h"
#include "platform/save_dialog.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::testing {
namespace {

const std::string kSineFrame = frame_text([](int k) { return sine(k, 512.0 / 40, 16000); },
                                          [](int k) { return sine(k, 512.0 / 10, 4000); });

class AnalysisMenusTest : public OrvaneFixture {
  protected:
    // A start of the program, with the memory of places and options in the test's folder.
    void run() {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        tools->places_path = path("orvane.conf");
        tools->choose_save = [this](QWidget*, const SaveRequest& r) {
            requests.push_back(r);
            return save_answer;
        };
    }
    void SetUp() override { run(); }

    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
    }

    // Opens the window and counts the menus it shows instead of showing them.
    template <typename W> W* open(QAction* entry, W* (FrameTools::*opened)() const) {
        entry->trigger();
        W* w = (tools->*opened)();
        if (w)
            w->exec_menu = [this](QMenu&, QPoint) { ++menus_shown; };
        return w;
    }
    SpectrumWindow* spectrum() { return open(tools->spectrum, &FrameTools::spectrum_window); }
    XyWindow* xy() { return open(tools->xy, &FrameTools::xy_window); }
    MeasurementsWindow* measurements() {
        return open(tools->measurements, &FrameTools::measurements_window);
    }

    // A frame shown, and the three windows open on it.
    std::tuple<MeasurementsWindow*, SpectrumWindow*, XyWindow*> open_all() {
        cycle(kSineFrame);
        return {measurements(), spectrum(), xy()};
    }

    static std::vector<QString> entries(QMenu& menu) {
        std::vector<QString> texts;
        for (const QAction* a : menu.actions())
            texts.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    static void right_click(QWidget* on) {
        const QPoint at(5, 5);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
        QApplication::sendEvent(on, &e);
    }

    static void mouse_over(QWidget* picture, int x) {
        const QPointF at(x, 100);
        QMouseEvent e(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(picture, &e);
    }

    static QWidget* picture_of(QWidget* w) { return w->findChild<PictureView*>(); }

    static int marker_pixels(const QImage& image, int from_x, int to_x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(from_x, 0); x <= std::min(to_x, image.width() - 1); ++x)
                n += image.pixel(x, y) == kSpectrumMarkerColour;
        return n;
    }

    FrameTools* tools = nullptr;
    int menus_shown = 0;
    std::vector<SaveRequest> requests;
    std::optional<QString> save_answer;
};

TEST_F(AnalysisMenusTest, EachWindowHasItsMenuOnARightClickAnywhereInIt) {
    const auto [m, s, x] = open_all();
    ASSERT_TRUE(m && s && x);
    EXPECT_EQ(entries(m->menu()),
              (std::vector<QString>{"Copy", "Copy picture", "Save picture...", "-", "Statistics",
                                    "Limits...", "Mask...", "Trend..."}));
    EXPECT_EQ(entries(s->menu()),
              (std::vector<QString>{"Copy", "Copy picture", "Save picture...", "Export spectrum...",
                                    "-", "Logarithmic frequency axis"}));
    EXPECT_EQ(entries(x->menu()), (std::vector<QString>{"Copy picture", "Save picture...", "-",
                                                        "Centre each channel on 0 V"}));
    EXPECT_FALSE(s->logarithmic->isChecked());
    // Centred until the user says otherwise: at the screen's places the figure would lie half off
    // the plot.
    EXPECT_TRUE(x->centred->isChecked());

    // The table's cells and headers, the pictures and the labels all pass the click on.
    const std::vector<QWidget*> targets{m->table()->viewport(), m->table()->verticalHeader(),
                                        picture_of(s), s->findChild<QLabel*>(), picture_of(x)};
    for (QWidget* target : targets)
        right_click(target);
    EXPECT_EQ(menus_shown, static_cast<int>(targets.size()));
}

TEST_F(AnalysisMenusTest, CopyPutsTheValuesAndTheSpectrumOnTheClipboardAndCopyPictureThePicture) {
    const auto [m, s, x] = open_all();
    ASSERT_TRUE(m && s && x);
    QClipboard* clipboard = QGuiApplication::clipboard();

    m->copy->trigger();
    const QStringList lines = clipboard->text().split(u'\n');
    ASSERT_EQ(lines.size(), 11); // headings, eight rows, clipped, and the empty end
    EXPECT_EQ(lines[0], "\tCH1\tCH2");
    // Each value as a number in the row's unit, agreeing with what the window shows.
    const QStringList frequency = lines[6].split(u'\t');
    ASSERT_EQ(frequency.size(), 3);
    EXPECT_EQ(frequency[0], "Frequency (Hz)");
    for (int c = 1; c <= 2; ++c) {
        bool number = false;
        const double hz = frequency[c].toDouble(&number);
        EXPECT_TRUE(number) << frequency[c].toStdString();
        EXPECT_EQ(QString::fromStdString(hertz_text(hz)), m->value(c, 5));
    }
    EXPECT_TRUE(lines[8].startsWith("Duty cycle (%)\t"));
    EXPECT_EQ(lines[9], "Clipped\tno\tno");

    s->copy->trigger();
    const std::string csv = clipboard->text().toStdString();
    EXPECT_EQ(csv, s->csv("COM1 (/dev/fake1)"));
    EXPECT_EQ(csv.rfind("# Orvane spectrum\r\n# source: COM1 (/dev/fake1)\r\n", 0), 0u);
    EXPECT_NE(csv.find("\r\nfrequency_hz,ch1_dbv,ch2_dbv\r\n"), std::string::npos);

    // The display mode leaves CH1 out: so does the spectrum's text.
    Orvane::select(window->control<QRadioButton>("Mode_CH2"));
    cycle(kSineFrame);
    s->copy->trigger();
    EXPECT_NE(clipboard->text().indexOf("\r\nfrequency_hz,ch2_dbv\r\n"), -1);
    // No channel shown (a waveform file can leave the mode so): nothing to copy or export.
    EXPECT_TRUE(s->copy->isEnabled() && s->export_spectrum->isEnabled());
    Orvane::clear_selection(window->control<QRadioButton>("Mode_CH2"));
    cycle(kSineFrame);
    EXPECT_FALSE(s->copy->isEnabled());
    EXPECT_FALSE(s->export_spectrum->isEnabled());
    EXPECT_EQ(s->csv("COM1 (/dev/fake1)"), "");
    Orvane::select(window->control<QRadioButton>("Mode_ALT"));
    cycle(kSineFrame);

    for (AnalysisWindow* w : std::vector<AnalysisWindow*>{m, s, x}) {
        w->copy_picture->trigger();
        EXPECT_FALSE(clipboard->image().isNull());
        EXPECT_EQ(clipboard->image().convertToFormat(QImage::Format_RGB32),
                  w->picture().convertToFormat(QImage::Format_RGB32))
            << w->objectName().toStdString();
    }
    EXPECT_EQ(s->picture(), s->image());
}

TEST_F(AnalysisMenusTest, SavePictureAndExportSpectrumWriteThroughTheDialogOrSayWhyNot) {
    const auto [m, s, x] = open_all();
    ASSERT_TRUE(m && s && x);

    for (AnalysisWindow* w : std::vector<AnalysisWindow*>{m, s, x}) {
        const QString name = w->objectName();
        requests.clear();
        save_answer = path(name + ".png");
        w->save_picture->trigger();
        ASSERT_EQ(requests.size(), 1u) << name.toStdString();
        EXPECT_EQ(requests[0].title, "Save picture");
        EXPECT_EQ(requests[0].suffix, "png");
        EXPECT_TRUE(requests[0].proposed.endsWith(u'-' + name + ".png"))
            << requests[0].proposed.toStdString();
        const QImage saved(path(name + ".png"));
        ASSERT_FALSE(saved.isNull()) << name.toStdString();
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
                  w->picture().convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_TRUE(messages.empty());

    requests.clear();
    save_answer = path("spectrum.csv");
    s->export_spectrum->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Export spectrum");
    EXPECT_EQ(requests[0].name_filter, "CSV file (*.csv)");
    EXPECT_EQ(requests[0].suffix, "csv");
    EXPECT_TRUE(requests[0].proposed.endsWith("-spectrum.csv"));
    EXPECT_EQ(read_file("spectrum.csv"), s->csv("COM1 (/dev/fake1)"));

    // Cancelled: nothing written, nothing said.
    save_answer = std::nullopt;
    s->export_spectrum->trigger();
    s->save_picture->trigger();
    EXPECT_TRUE(messages.empty());

    // A name that cannot be written: the reason, and the folder of that name left as it was.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
    save_answer = path("folder.csv");
    s->export_spectrum->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(
                  "Export spectrum: Could not save " + path("folder.csv").toStdString() + ": ", 0),
              0u)
        << messages[0];
    EXPECT_TRUE(QFileInfo(path("folder.csv")).isDir());
    save_answer = path("missing/x.png");
    x->save_picture->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Save picture: Could not save " + path("missing/x.png").toStdString() +
                               ": No such file or directory");
    EXPECT_FALSE(QFile::exists(path("missing/x.png")));
}

// The peak of the sine (bin 40) under the mouse, on either axis; the options outlive the run.
// The same readout without a mouse: focus puts the marker on the peak, the keys move it, and
// leaving the plot takes it away.
TEST_F(AnalysisMenusTest, TheSpectrumReadoutFollowsTheKeysWhileThePlotHasTheFocus) {
    cycle(kSineFrame);
    SpectrumWindow* s = spectrum();
    ASSERT_NE(s, nullptr);
    const QString hint = s->readout();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    const FrameSamples f = window->shown_frame().samples_at(window->panel());
    const Spectrum ch1 = channel_spectrum(f.ch1, f.Tbase_scale);
    const Spectrum ch2 = channel_spectrum(f.ch2, f.Tbase_scale);
    const auto at = [&](std::size_t bin) {
        return QString::fromStdString(spectrum_readout(&ch1, &ch2, bin));
    };
    const SpectrumPlotArea a = spectrum_plot_area(s->image().size());
    const auto marker_at = [&](std::size_t bin) {
        const int x = a.left + static_cast<int>(std::lround(a.width * double(bin) / 256));
        return marker_pixels(s->image(), x, x) > a.height / 2;
    };

    QWidget* plot = picture_of(s);
    // Reached by Tab, as the window's first stop.
    ASSERT_EQ(plot->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    plot->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(plot->hasFocus());
    EXPECT_EQ(s->readout(), at(40));
    EXPECT_TRUE(marker_at(40));
    struct Step {
        Qt::Key key;
        std::size_t bin;
    };
    for (const Step step :
         {Step{Qt::Key_Right, 41}, Step{Qt::Key_Left, 40}, Step{Qt::Key_PageUp, 50},
          Step{Qt::Key_PageDown, 40}, Step{Qt::Key_End, 256}, Step{Qt::Key_Right, 256},
          Step{Qt::Key_Home, 0}, Step{Qt::Key_Left, 0}}) {
        QTest::keyClick(plot, step.key);
        EXPECT_EQ(s->readout().toStdString(), at(step.bin).toStdString());
        EXPECT_TRUE(marker_at(step.bin)) << step.bin;
    }
    // The mouse takes over from the keys while it is over the plot.
    mouse_over(plot, a.left + static_cast<int>(std::lround(a.width * 100.0 / 256)));
    EXPECT_EQ(s->readout(), at(100));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    plot->clearFocus();
    EXPECT_EQ(s->readout(), hint);
    EXPECT_EQ(marker_pixels(s->image(), 0, 516), 0);
}

TEST_F(AnalysisMenusTest, LogarithmicAxisAndMouseReadoutAndXyCentredAreKeptForTheNextStart) {
    cycle(kSineFrame);
    SpectrumWindow* s = spectrum();
    ASSERT_NE(s, nullptr);
    const QString hint = s->readout();
    const QImage linear = s->image().copy();
    const SpectrumPlotArea a = spectrum_plot_area(s->image().size());
    const FrameSamples f = window->shown_frame().samples_at(window->panel());
    const Spectrum ch1 = channel_spectrum(f.ch1, f.Tbase_scale);
    const Spectrum ch2 = channel_spectrum(f.ch2, f.Tbase_scale);
    const QString at_peak = QString::fromStdString(spectrum_readout(&ch1, &ch2, 40));
    ASSERT_TRUE(at_peak.startsWith(QString::fromStdString(hertz_text(40 * ch1.bin_hz))));

    struct Axis {
        bool logarithmic;
        double across; // where bin 40 stands
    };
    for (const Axis axis :
         {Axis{false, 40.0 / 256}, Axis{true, std::log(40.0) / std::log(256.0)}}) {
        s->logarithmic->setChecked(axis.logarithmic);
        const int x = a.left + static_cast<int>(std::lround(a.width * axis.across));
        mouse_over(picture_of(s), x);
        EXPECT_EQ(s->readout(), at_peak) << axis.logarithmic;
        // The marker down the plot where the readout reads, and nowhere else.
        EXPECT_GT(marker_pixels(s->image(), x, x), a.height / 2) << axis.logarithmic;
        EXPECT_EQ(marker_pixels(s->image(), 0, x - 1) + marker_pixels(s->image(), x + 1, 516), 0);
        // Beside the plot: no frequency, no marker.
        mouse_over(picture_of(s), a.left - 5);
        EXPECT_EQ(s->readout(), hint);
        EXPECT_EQ(marker_pixels(s->image(), 0, 516), 0);
    }
    EXPECT_NE(s->image(), linear);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(picture_of(s), &leave);
    EXPECT_EQ(s->readout(), hint);

    XyWindow* x = xy();
    ASSERT_NE(x, nullptr);
    x->centred->trigger();
    const ScreenTraces traces = window->screen_traces();
    EXPECT_EQ(x->image(), xy_picture(xy_points(window->shown_frame().rows, traces.Vposch1,
                                               traces.Vposch2, false)));

    run();
    cycle(kSineFrame);
    s = spectrum();
    x = xy();
    ASSERT_TRUE(s && x);
    EXPECT_TRUE(s->logarithmic->isChecked());
    EXPECT_FALSE(x->centred->isChecked());
    s->logarithmic->trigger();
    EXPECT_EQ(s->image(), linear);

    run();
    EXPECT_FALSE(spectrum()->logarithmic->isChecked());
}

} // namespace
} // namespace orvane::testing
