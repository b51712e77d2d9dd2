// The screen's context menu and what it opens: the measurement, spectrum and XY windows that
// follow each new frame, the picture and the samples saved through the save dialog, and the
// picture on the clipboard.

#include "core/analysis/measurements.h"
#include "core/files/sample_export.h"
#include "core/files/sigrok_session.h"
#include "core/files/waveform_lines.h"
#include "core/frame/frame.h"
#include "platform/save_dialog.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/screen_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvane::testing {
namespace {

class FrameToolsTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        tools = window->frame_tools;
        ASSERT_NE(tools, nullptr);
        tools->exec_menu = [this](QMenu&, QPoint) { ++menus_shown; };
        tools->choose_save = [this](QWidget*, const SaveRequest& r) {
            requests.push_back(r);
            return save_answer;
        };
    }

    void cycle(const std::string& text) {
        port->received = text;
        window->Timer1_Timer();
    }

    void mouse(QEvent::Type type, Qt::MouseButton button) {
        const QPointF at(100, 100);
        QMouseEvent e(type, at, window->control<ScreenView>("screen")->mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->control<ScreenView>("screen"), &e);
    }

    Measurements measured(int channel) const {
        const PanelSettings& p = window->panel();
        const FrameSamples f =
            frame_samples(window->Rx_data(), p.Ch1_scale, p.Ch2_scale, p.Tbase_scale);
        return measure_channel(channel == 1 ? f.ch1 : f.ch2, p.Tbase_scale);
    }

    FrameTools* tools = nullptr;
    int menus_shown = 0;
    std::vector<SaveRequest> requests;
    std::optional<QString> save_answer;
};

const std::string kSineFrame = frame_text([](int k) { return sine(k, 50.9, 16000); },
                                          [](int k) { return sine(k, 101.8, 8000); });
const std::string kSquareFrame =
    frame_text([](int k) { return (k - 3) % 40 < 10 ? 45000.0 : 20000.0; },
               [](int k) { return (k - 3) % 64 < 32 ? 40000.0 : 30000.0; });

TEST_F(FrameToolsTest, RightClickOpensTheMenuAndLeftClickStillOnlyTogglesReadouts) {
    std::vector<QString> entries;
    for (QAction* a : tools->menu().actions())
        if (!a->isSeparator())
            entries.push_back(a->text());
    // Each with a letter of its own for the keyboard.
    EXPECT_EQ(entries,
              (std::vector<QString>{"&Copy picture", "&Save picture...", "&Export samples...",
                                    "&Measurements", "S&pectrum", "&XY", "&Trend", "&History",
                                    "&Record to folder...", "Lo&g to file...",
                                    "P&ublish to broker...", "Stop &when...", "&Display",
                                    "Tr&igger...", "Mas&k...", "He&lp", "&About Orvane"}));

    const int16_t info = window->Info_on;
    mouse(QEvent::MouseButtonPress, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton);
    QContextMenuEvent menu_event(
        QContextMenuEvent::Mouse, QPoint(100, 100),
        window->control<ScreenView>("screen")->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(window->control<ScreenView>("screen"), &menu_event);
    EXPECT_EQ(menus_shown, 1);
    EXPECT_EQ(window->Info_on, info);

    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_NE(window->Info_on, info);
    EXPECT_EQ(menus_shown, 1);
    // Nothing opened by the clicks themselves.
    EXPECT_EQ(tools->measurements_window(), nullptr);
    EXPECT_TRUE(requests.empty());
}

// The measurement rows are sized to their contents once, not for every value shown; a font
// that changes what they hold sizes them again.
TEST_F(FrameToolsTest, MeasurementRowsFitTheirContentsAfterFramesAndAFontChange) {
    tools->measurements->trigger();
    MeasurementsWindow* m = tools->measurements_window();
    ASSERT_NE(m, nullptr);
    QTableWidget* table = m->table();
    // Fitted when fitting them again changes nothing.
    const auto expect_fitted = [&](const char* step) {
        std::vector<int> heights;
        for (int row = 0; row < table->rowCount(); ++row)
            heights.push_back(table->rowHeight(row));
        table->resizeRowsToContents();
        for (int row = 0; row < table->rowCount(); ++row)
            EXPECT_EQ(heights[static_cast<std::size_t>(row)], table->rowHeight(row))
                << step << ", row " << row;
    };
    cycle(kSineFrame);
    cycle(kSquareFrame);
    expect_fitted("after two frames");
    const int before = table->rowHeight(0);

    QFont larger = m->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    m->setFont(larger);
    cycle(kSineFrame);
    expect_fitted("after the font change");
    EXPECT_GT(table->rowHeight(0), before);
    // And the window grew with them: every row and column still whole on view.
    QApplication::processEvents();
    EXPECT_GE(table->viewport()->height(), table->verticalHeader()->length());
    EXPECT_GE(table->viewport()->width(), table->horizontalHeader()->length());
}

TEST_F(FrameToolsTest, WindowsFollowTheCycleTheSingleSweepAndALoad) {
    tools->measurements->trigger();
    tools->spectrum->trigger();
    tools->xy->trigger();
    MeasurementsWindow* m = tools->measurements_window();
    SpectrumWindow* s = tools->spectrum_window();
    XyWindow* x = tools->xy_window();
    ASSERT_TRUE(m && s && x);
    EXPECT_TRUE(m->isVisible() && s->isVisible() && x->isVisible());

    const auto frequency_row = std::size_t{5};
    std::vector<QString> frequencies;
    std::vector<QImage> xy_images, spectrum_images;
    const auto expect_follows = [&](const char* step) {
        for (int channel : {1, 2}) {
            const Measurements want = measured(channel);
            EXPECT_EQ(m->value(channel, 0).toStdString(), volts_text(want.peak_to_peak)) << step;
            EXPECT_EQ(m->value(channel, frequency_row).toStdString(), hertz_text(want.frequency))
                << step;
        }
        // The spectrum's peak reads as Measurements' frequency does, digit for digit.
        EXPECT_NE(s->peak_text().indexOf(QStringLiteral("CH1 peak ") + m->value(1, frequency_row)),
                  -1)
            << step << ": " << s->peak_text().toStdString();
        frequencies.push_back(m->value(1, frequency_row));
        xy_images.push_back(x->image().copy());
        spectrum_images.push_back(s->image().copy());
    };

    cycle(kSineFrame);
    expect_follows("cycle");
    EXPECT_EQ(m->value(1, frequency_row).toStdString(), hertz_text(1 / (50.9 * 0.0002)));

    port->received = kSquareFrame;
    window->Single_swp_Click();
    expect_follows("single sweep");
    EXPECT_EQ(m->value(1, 7).toStdString(), "25.0 %");

    // A file holding the sine again, at another time base.
    WaveformSnapshot saved{};
    saved.panel = window->panel();
    saved.panel.Tbase_scale = 0.00001f;
    saved.Rx_data = kSineFrame;
    saved.Vposch1 = 200;
    saved.Vposch2 = 400;
    const std::vector<QRadioButton*> options = window->waveform_options();
    for (std::size_t i = 0; i < options.size(); ++i)
        saved.options[i] = options[i]->isChecked();
    write_file("sine.txt", waveform_file_text(saved));
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("sine.txt"));
    };
    window->Load_data_Click();
    ASSERT_TRUE(messages.empty()) << messages.front();
    expect_follows("load");
    EXPECT_EQ(m->value(1, frequency_row).toStdString(), hertz_text(1 / (50.9 * 0.00001)));

    EXPECT_NE(frequencies[0], frequencies[1]);
    EXPECT_NE(xy_images[0], xy_images[1]);
    EXPECT_NE(spectrum_images[0], spectrum_images[1]);
    EXPECT_EQ(xy_images[0], xy_images[2]); // same frame, same positions: same XY picture
    EXPECT_NE(spectrum_images[0], spectrum_images[2]); // another time base: another axis
    EXPECT_NE(s->peak_text().indexOf(QStringLiteral("CH1 peak")), -1);
}

// Each cycle decodes its reply once, and the screen, the three windows and the export all read
// that one frame; a change of scale after it needs no new decoding either.
TEST_F(FrameToolsTest, EachCycleDecodesItsFrameOnceForEveryReader) {
    tools->measurements->trigger();
    tools->spectrum->trigger();
    tools->xy->trigger();
    for (const std::string& text : {kSineFrame, kSquareFrame}) {
        const uint64_t before = frames_decoded();
        cycle(text);
        EXPECT_EQ(frames_decoded(), before + 1);
        EXPECT_EQ(window->shown_frame().Rx_data, text);
        EXPECT_EQ(tools->measurements_window()->value(1, 5).toStdString(),
                  hertz_text(measured(1).frequency));
    }
    const uint64_t before = frames_decoded();
    const QString measured_before = tools->measurements_window()->value(1, 0);
    option("Ch1_0500mv")->click();
    tools->frame_shown();
    save_answer = path("samples.csv");
    tools->export_samples->trigger();
    EXPECT_EQ(frames_decoded(), before);
    // Still at the scales the frame was made with: the click is for the frames asked for after it.
    EXPECT_EQ(tools->measurements_window()->value(1, 0), measured_before);
    EXPECT_NE(measured_before.toStdString(), volts_text(measured(1).peak_to_peak));
}

TEST_F(FrameToolsTest, ClosedWindowsCostNothingAndShowTheFrameWhenOpened) {
    cycle(kSineFrame);
    EXPECT_EQ(tools->measurements_window(), nullptr);
    tools->measurements->trigger();
    EXPECT_EQ(tools->measurements_window()->value(1, 5).toStdString(),
              hertz_text(measured(1).frequency));
    tools->measurements_window()->close();
    cycle(kSquareFrame);
    // Closed: not brought up to date until it is opened again.
    EXPECT_NE(tools->measurements_window()->value(1, 7).toStdString(), "25.0 %");
    tools->measurements->trigger();
    EXPECT_EQ(tools->measurements_window()->value(1, 7).toStdString(), "25.0 %");
}

// Counts the paint events of the pictures of the spectrum and XY windows.
class PicturePaints : public QObject {
  public:
    void watch(QWidget* window) {
        for (QWidget* picture : window->findChildren<PictureView*>())
            picture->installEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The open windows redraw when their frame or its settings changed, and only then: a cycle that
// brings the same frame again, or a closed window, costs no drawing.
TEST_F(FrameToolsTest, WindowsRedrawOnlyWhenTheirFrameOrSettingsChanged) {
    window->show();
    tools->spectrum->trigger();
    tools->xy->trigger();
    PicturePaints paints;
    paints.watch(tools->spectrum_window());
    paints.watch(tools->xy_window());
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    const struct {
        const char* name;
        std::function<void()> step;
        int repaints; // of the two pictures
    } steps[] = {
        {"a frame", [this] { cycle(kSineFrame); }, 2},
        {"the same frame", [this] { cycle(kSineFrame); }, 0},
        {"another frame", [this] { cycle(kSquareFrame); }, 2},
        {"it again", [this] { cycle(kSquareFrame); }, 0},
        {"CH2 moved",
         [this] {
             window->control<QScrollBar>("Vposch2")->setValue(
                 window->control<QScrollBar>("Vposch2")->value() + 20);
             cycle(kSquareFrame);
         },
         1}, // the XY picture; the spectrum does not depend on it
        {"spectrum closed, a new frame",
         [this] {
             tools->spectrum_window()->close();
             cycle(kSineFrame);
         },
         1},
    };
    settle();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        paints.count = 0;
        step.step();
        settle();
        EXPECT_EQ(paints.count, step.repaints);
    }
    // Opened again, it shows the frame it missed.
    const QImage missed = tools->spectrum_window()->image().copy();
    tools->spectrum->trigger();
    EXPECT_FALSE(tools->spectrum_window()->image() == missed);
}

// Each window's key opens it and, pressed again, closes it; the menu's mark follows it however
// it was closed.
TEST_F(FrameToolsTest, EachWindowHasItsKeyAndTheMenuMarksWhichAreOpen) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        QAction* action;
        Qt::Key key;
        std::function<QWidget*()> opened;
    } rows[] = {
        {tools->measurements, Qt::Key_M, [this] { return tools->measurements_window(); }},
        {tools->spectrum, Qt::Key_F, [this] { return tools->spectrum_window(); }},
        {tools->xy, Qt::Key_X, [this] { return tools->xy_window(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action->text().toStdString());
        EXPECT_EQ(row.action->shortcut(), QKeySequence(Qt::CTRL | row.key));
        EXPECT_FALSE(row.action->isChecked());
        QTest::keyClick(window.get(), row.key, Qt::ControlModifier);
        QWidget* w = row.opened();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(row.action->isChecked());
        window->activateWindow();
        QTest::keyClick(window.get(), row.key, Qt::ControlModifier);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(row.action->isChecked());
        row.action->trigger();
        EXPECT_TRUE(w->isVisible());
        w->close(); // through its own frame
        EXPECT_FALSE(row.action->isChecked());
    }
}

TEST_F(FrameToolsTest, SavePictureWritesTheShownScreenOrSaysWhyNot) {
    cycle(kSineFrame);
    save_answer = path("shot.png");
    tools->save_picture->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Save picture");
    EXPECT_EQ(requests[0].suffix, "png");
    EXPECT_TRUE(requests[0].proposed.endsWith(".png"));
    EXPECT_TRUE(messages.empty());
    const QImage saved(path("shot.png"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              window->screen.image().convertToFormat(QImage::Format_RGB32));

    // Cancelled: nothing written, nothing said.
    save_answer = std::nullopt;
    tools->save_picture->trigger();
    EXPECT_TRUE(messages.empty());

    // Into a folder that is not there: the waveform file's message, and no file.
    save_answer = path("missing/shot.png");
    tools->save_picture->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Save picture: Could not save " +
                               path("missing/shot.png").toStdString() +
                               ": No such file or directory");
    EXPECT_FALSE(QFile::exists(path("missing/shot.png")));
}

TEST_F(FrameToolsTest, ExportSamplesWritesTheCsvOfTheShownFrame) {
    cycle(kSineFrame);
    save_answer = path("samples.csv");
    tools->export_samples->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Export samples");
    EXPECT_EQ(requests[0].suffix, "csv");
    EXPECT_TRUE(messages.empty());

    const PanelSettings& p = window->panel();
    const std::string written = read_file("samples.csv");
    // The date line is the moment of the export; the rest is the pure text for this frame.
    const std::size_t date = written.find("# date: ");
    ASSERT_NE(date, std::string::npos);
    const std::string stamp = written.substr(date + 8, written.find("\r\n", date) - date - 8);
    const std::string want =
        samples_csv(frame_samples(window->Rx_data(), p.Ch1_scale, p.Ch2_scale, p.Tbase_scale),
                    {"COM1 (/dev/fake1)", stamp, p.Ch1_vdiv_str, p.Ch2_vdiv_str, p.Tbase_str});
    EXPECT_EQ(written, want);
    EXPECT_NE(written.find("0x8000"), std::string::npos);

    save_answer = path("missing/samples.csv");
    tools->export_samples->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Export samples: Could not save " +
                               path("missing/samples.csv").toStdString() +
                               ": No such file or directory");
}

// A name ending in .sr, typed or given by the session's filter, is written as a sigrok session
// of the shown frame.
TEST_F(FrameToolsTest, ExportSamplesWritesASigrokSessionForAnSrName) {
    cycle(kSineFrame);
    for (const char* name : {"samples.sr", "SAMPLES.SR"}) {
        requests.clear();
        save_answer = path(name);
        const std::time_t before = QDateTime::currentSecsSinceEpoch();
        tools->export_samples->trigger();
        const std::time_t after = QDateTime::currentSecsSinceEpoch();
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_EQ(requests[0].other_filters.size(), 1u);
        EXPECT_EQ(requests[0].other_filters[0].first, "sigrok session (*.sr)");
        EXPECT_EQ(requests[0].other_filters[0].second, "sr");
        EXPECT_TRUE(messages.empty()) << messages.front();
        const std::string written = read_file(name);
        const FrameSamples f = window->shown_frame().samples_at(window->panel());
        bool same = false;
        for (std::time_t t = before; t <= after && !same; ++t)
            same = written == sigrok_session(f, t).bytes;
        EXPECT_TRUE(same) << name << ": " << written.size() << " bytes";
    }

    // A time base with no whole sample rate: the reason, and no file.
    WaveformSnapshot no_rate{};
    no_rate.panel = window->panel();
    no_rate.panel.Tbase_scale = 0;
    no_rate.options = window->panel_model().options();
    no_rate.Rx_data = kSineFrame;
    write_file("norate.txt", waveform_file_text(no_rate));
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("norate.txt"));
    };
    window->Load_data_Click();
    ASSERT_TRUE(messages.empty()) << messages.front();
    save_answer = path("norate.sr");
    tools->export_samples->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Export samples: Could not save " + path("norate.sr").toStdString() +
                               ": the time base (0 s per sample) gives no sample rate a sigrok "
                               "session can hold");
    EXPECT_FALSE(QFile::exists(path("norate.sr")));
}

TEST_F(FrameToolsTest, CopyPicturePutsTheScreenOnTheClipboard) {
    cycle(kSineFrame);
    tools->copy_picture->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              window->screen.image().convertToFormat(QImage::Format_RGB32));
}

// The real dialog as the user sees it: titled, a Save button, the suffix added, and a question
// before an existing file is replaced.
TEST(SaveDialog, IsAnOrdinarySaveDialogThatAsksBeforeReplacing) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.png");
    put_file(existing, "");
    QFileDialog dialog;
    configure_save_dialog(dialog, {"Save picture", "PNG image (*.png)", "png", existing});
    EXPECT_EQ(dialog.windowTitle(), "Save picture");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.defaultSuffix(), "png");
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    dialog.show();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* accept = box->button(QDialogButtonBox::Save) ? box->button(QDialogButtonBox::Save)
                                                              : box->button(QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text().remove(u'&'), "Save");

    QString asked;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box_ = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box_->text();
            box_->button(QMessageBox::No) ? box_->button(QMessageBox::No)->click() : box_->reject();
        }
    });
    answer.start();
    {
        const ScriptedModal answering;
        accept->click();
    }
    answer.stop();
    EXPECT_NE(asked.indexOf(QStringLiteral("already exists")), -1) << asked.toStdString();
    EXPECT_EQ(dialog.result(), 0); // not accepted: the user said no
    dialog.close();
}

// Choosing the session's filter in the real dialog turns the proposed name's suffix and the
// suffix added to a bare name to .sr; choosing CSV again turns both back.
TEST(SaveDialog, TheChosenFilterGivesTheSuffix) {
    QTemporaryDir dir;
    QFileDialog dialog;
    configure_save_dialog(dialog, export_samples_request(dir.filePath("scope.csv")));
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"CSV file (*.csv)", "sigrok session (*.sr)"}));
    EXPECT_EQ(dialog.defaultSuffix(), "csv");
    dialog.show();
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(types, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "scope.csv");
    // As the user picks it, with the keyboard on the list of types.
    for (const auto& [key, suffix] :
         {std::pair{Qt::Key_Down, "sr"}, std::pair{Qt::Key_Up, "csv"}}) {
        QTest::keyClick(types, key);
        EXPECT_EQ(dialog.defaultSuffix(), suffix);
        EXPECT_EQ(name->text(), QStringLiteral("scope.") + QLatin1String(suffix));
    }
    dialog.close();
}

} // namespace
} // namespace orvane::testing
