// Kept frames in the window, on a fake port: recording into a folder, stopping on a condition,
// the History window and its screen, what it does with an entry, and the Stop when dialog.

#include "core/analysis/measurement_table.h"
#include "core/analysis/measurements.h"
#include "core/files/sample_export.h"
#include "core/files/sigrok_session.h"
#include "core/files/waveform_file.h"
#include "core/frame/frame_decode.h"
#include "core/frame/frame_samples.h"
#include "platform/save_dialog.h"
#include "support/orvane_fixture.h"
#include "support/synthetic_frame.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/stop_when_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

// 2026-12-24 19:39:00.123 UTC
constexpr int64_t kStart = 1798141140123;

std::string sine_frame(double amplitude) {
    return frame_text([=](int k) { return sine(k, 50.9, amplitude); },
                      [=](int k) { return sine(k, 101.8, amplitude / 2); });
}

class KeptFramesTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        kept = window->frame_tools->kept_frames;
        ASSERT_NE(kept, nullptr);
        kept->clock = [this] { return now; };
        window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
            return chosen;
        };
    }

    // One acquisition cycle that reads `text`; `ms` later than the last one.
    void cycle(const std::string& text, int64_t ms = 1000) {
        now += ms;
        port->received = text;
        window->Timer1_Timer();
    }

    // What Save writes at this moment.
    std::string saved_now() {
        chosen = path("saved_now.txt");
        window->Save_data_Click();
        return read_file("saved_now.txt");
    }

    Measurements measured(const std::string& text, int channel) const {
        const PanelSettings& p = window->panel();
        const FrameSamples f = frame_samples(text, p.Ch1_scale, p.Ch2_scale, p.Tbase_scale);
        return measure_channel(channel == 1 ? f.ch1 : f.ch2, p.Tbase_scale);
    }

    KeptFrames* kept = nullptr;
    int64_t now = kStart;
    std::optional<QString> chosen;
};

TEST_F(KeptFramesTest, RecordingWritesEachNewFrameAsSaveWouldHaveAndALoadNot) {
    ASSERT_EQ(kept->start_recording(path("rec")), "");
    EXPECT_TRUE(kept->record_action->isChecked());

    struct Step {
        std::string frame;
        int64_t after_ms;
        const char* name;      // null: no file, and nothing kept
        std::string line_54{}; // what the file holds of the frame, when not the frame itself
    };
    // An instrument that ends lines inside its frame: each CR and LF stands where a digit would.
    std::string with_line_ends = sine_frame(12000);
    for (const std::size_t at : {1030u, 2048u, 3071u})
        with_line_ends.replace(at, 2, "\r\n");
    std::string blanked = with_line_ends;
    std::replace_if(
        blanked.begin(), blanked.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const std::vector<Step> steps{
        {sine_frame(16000), 0, "20261224-193900.123.txt"},
        {sine_frame(8000), 0, "20261224-193900.123_001.txt"},             // the same millisecond
        {"", 877, nullptr},                                               // nothing came: no frame
        {sine_frame(4000).substr(0, 1000), 1, "20261224-193901.001.txt"}, // cut short: a frame
        {with_line_ends, 1, "20261224-193901.002.txt", blanked},
    };
    std::vector<QString> names;
    for (const Step& s : steps) {
        if (&s == &steps[2])
            window->options(PanelGroup::Ch1_vdiv)[6]
                ->click(); // a setting between frames goes into the next file
        cycle(s.frame, s.after_ms);
        if (s.name)
            names.push_back(QString::fromLatin1(s.name));
        ASSERT_EQ(entries(path("rec")), QStringList(names.begin(), names.end()));
        if (!s.name)
            continue;
        const std::string& line_54 = s.line_54.empty() ? s.frame : s.line_54;
        std::string saved = saved_now();
        saved.replace(saved.size() - 2 - s.frame.size(), s.frame.size(), line_54);
        EXPECT_EQ(file_bytes(path("rec/") + names.back()), saved) << s.name;
        const WaveformRead read = read_waveform_file(path("rec/") + names.back());
        ASSERT_TRUE(read.snapshot) << read.why;
        EXPECT_EQ(read.snapshot->Rx_data, line_54);
        // Read back, it is the frame that came: every sample, and whether it was whole.
        EXPECT_EQ(decode_counts(read.snapshot->Rx_data), decode_counts(s.frame)) << s.name;
    }
    // A load shows a frame, but not a new one.
    chosen = path("rec/") + names.front();
    window->Load_data_Click();
    EXPECT_EQ(entries(path("rec")).size(), names.size());
    EXPECT_EQ(kept->history().history().size(), names.size() + 1);

    kept->stop_recording();
    EXPECT_FALSE(kept->record_action->isChecked());
    window->control<QRadioButton>("Auto_run")->click();
    cycle(sine_frame(16000));
    EXPECT_EQ(entries(path("rec")).size(), names.size());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(KeptFramesTest, AStopConditionHoldsTheFirstWholeFrameThatMeetsIt) {
    const std::string small = sine_frame(4000), large = sine_frame(16000);
    const double between = (measured(small, 1).peak_to_peak + measured(large, 1).peak_to_peak) / 2;
    const std::string condition = "CH1.vpp>" + std::to_string(between);
    kept->set_stop_conditions({*parse_stop_condition("CH2.freq<0.001").condition,
                               *parse_stop_condition(condition).condition});
    ASSERT_EQ(kept->start_recording(path("rec")), "");
    ASSERT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());

    cycle(small);
    // Cut short, the large signal is no frame to stop on: a loose cable would stop the run.
    cycle(large.substr(0, 2000));
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_TRUE(window->acquisition().timer().Enabled());

    cycle(large);
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_FALSE(window->acquisition().timer().Enabled()) << "a further frame would be asked for";
    EXPECT_EQ(window->Rx_data(), large);
    const FrameHistory& h = kept->history().history();
    EXPECT_EQ(h.newest(0).stopped_by, condition);
    EXPECT_EQ(h.newest(1).stopped_by, "");
    EXPECT_EQ(h.newest(2).stopped_by, "");
    // The recording keeps it.
    EXPECT_EQ(entries(path("rec")).size(), 3);
    EXPECT_EQ(file_bytes(path("rec/") + entries(path("rec")).back()), saved_now());

    // SNG in SS goes on as usual and is marked again; AR restarts with the condition armed.
    port->sent.clear();
    port->received = large;
    window->Single_swp_Click();
    EXPECT_EQ(port->sent, "S");
    EXPECT_EQ(h.newest(0).stopped_by, condition);
    window->control<QRadioButton>("Auto_run")->click();
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    cycle(small);
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    cycle(large);
    EXPECT_FALSE(window->acquisition().timer().Enabled());

    // Cleared, nothing stops.
    kept->set_stop_conditions({});
    window->control<QRadioButton>("Auto_run")->click();
    cycle(large);
    EXPECT_TRUE(window->acquisition().timer().Enabled());
}

TEST_F(KeptFramesTest, TheHistoryListsNewestFirstAndDrawsEachAsTheMainScreenDid) {
    // Three frames, each under other settings: a trace position, the display mode, the readouts.
    std::vector<QImage> main_screens;
    const std::vector<std::string> frames{sine_frame(16000), sine_frame(8000), sine_frame(12000)};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 1) {
            window->control<QScrollBar>("Vposch1")->setValue(260);
            window->control<QRadioButton>("Mode_CH1")->click();
        }
        if (i == 2)
            window->screen_Click();
        cycle(frames[i]);
        main_screens.push_back(window->screen.image().copy());
    }
    kept->open_history();
    HistoryWindow* h = kept->history_window();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->windowTitle(), "History");
    HistoryModel& model = kept->history();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(h->selected_row(), 0) << "the newest is shown first";

    port->sent.clear();
    const QString title = window->windowTitle();
    const QImage main_now = window->screen.image().copy();
    for (int row = 0; row < 3; ++row) {
        h->select_row(row);
        EXPECT_EQ(h->image(), main_screens[2 - static_cast<std::size_t>(row)]) << "row " << row;
        EXPECT_EQ(model.data(model.index(row, HistoryModel::Ch1Vpp), Qt::DisplayRole).toString(),
                  QString::fromStdString(volts_text(
                      measured(frames[2 - static_cast<std::size_t>(row)], 1).peak_to_peak)));
    }
    EXPECT_EQ(model.data(model.index(0, HistoryModel::Arrived), Qt::DisplayRole).toString(),
              arrival_text(kStart + 3000));

    // Keys move through the list.
    h->select_row(0);
    QTest::keyClick(h->list(), Qt::Key_Down);
    EXPECT_EQ(h->selected_row(), 1);
    QTest::keyClick(h->list(), Qt::Key_End);
    EXPECT_EQ(h->selected_row(), 2);
    QTest::keyClick(h->list(), Qt::Key_Home);
    EXPECT_EQ(h->selected_row(), 0);
    QTest::keyClick(h->list(), Qt::Key_PageDown);
    EXPECT_EQ(h->selected_row(), 2);
    QTest::keyClick(h->list(), Qt::Key_Up);
    EXPECT_EQ(h->selected_row(), 1);

    // A right click on another row leaves a row selected and on the screen, never a selection
    // without a picture.
    QTest::mouseClick(h->list()->viewport(), Qt::RightButton, {},
                      h->list()->visualRect(h->list()->model()->index(2, 0)).center());
    ASSERT_GE(h->selected_row(), 0);
    EXPECT_EQ(h->image(), main_screens[2 - static_cast<std::size_t>(h->selected_row())]);
    EXPECT_TRUE(h->save_waveform->isEnabled());
    h->select_row(1);

    // Browsing leaves the main window and the acquisition alone.
    EXPECT_EQ(port->sent, "");
    EXPECT_EQ(window->Rx_data(), frames[2]);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->screen.image(), main_now);

    // A new frame goes on top; the one being looked at stays selected and on the screen.
    const QImage looked_at = h->image().copy();
    cycle(sine_frame(2000));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(h->selected_row(), 2);
    EXPECT_EQ(h->image(), looked_at);
}

// An entry is measured only once it is looked at, yet at the scales it was made with: those of its
// request, which went out a cycle before it was read. A volts/div or time base chosen since
// changes nothing the list says of the frames kept before, nor of the one asked for before it.
TEST_F(KeptFramesTest, AnEntryIsMeasuredAtTheScalesItWasMadeWith) {
    const std::string text = sine_frame(16000);
    std::vector<Measurements> made_with;
    std::optional<Measurements> at_request;
    const auto read = [&] {
        made_with.push_back(at_request ? *at_request : measured(text, 1));
        cycle(text);
        at_request = measured(text, 1);
    };
    for (const PanelGroup changed : {PanelGroup::Ch1_vdiv, PanelGroup::Tbase}) {
        read();
        for (QRadioButton* option : window->options(changed))
            if (!option->isChecked()) {
                Orvane::select(option);
                break;
            }
    }
    read();
    read();
    ASSERT_EQ(made_with[0].peak_to_peak, made_with[1].peak_to_peak);
    ASSERT_NE(made_with[1].peak_to_peak, made_with[2].peak_to_peak);
    ASSERT_EQ(made_with[1].frequency, made_with[2].frequency);
    ASSERT_NE(made_with[2].frequency, made_with[3].frequency);

    const HistoryModel& model = kept->history();
    ASSERT_EQ(model.rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const Measurements& want = made_with[3 - static_cast<std::size_t>(row)];
        EXPECT_EQ(model.data(model.index(row, HistoryModel::Ch1Vpp), Qt::DisplayRole).toString(),
                  QString::fromStdString(volts_text(want.peak_to_peak)))
            << "row " << row;
        EXPECT_EQ(model.data(model.index(row, HistoryModel::Ch1Freq), Qt::DisplayRole).toString(),
                  QString::fromStdString(hertz_text(want.frequency)))
            << "row " << row;
    }
}

TEST_F(KeptFramesTest, AnEntryIsSavedExportedAndPicturedAsItArrived) {
    cycle(sine_frame(16000));
    const std::string saved_then = saved_now();
    window->options(PanelGroup::Ch2_vdiv)[2]->click();
    window->control<QScrollBar>("VScroll1")->setValue(90);
    cycle(sine_frame(4000));
    kept->open_history();
    HistoryWindow* h = kept->history_window();
    std::vector<SaveRequest> requests;
    std::optional<QString> answer;
    h->choose_save = [&](QWidget*, const SaveRequest& r) {
        requests.push_back(r);
        return answer;
    };
    h->select_row(1);

    answer = path("entry.txt");
    h->save_waveform->click();
    EXPECT_EQ(read_file("entry.txt"), saved_then);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].proposed, "20261224-193901.123.txt");
    EXPECT_EQ(requests[0].suffix, "txt");

    answer = path("entry.csv");
    h->export_samples->click();
    const WaveformSnapshot s = *read_waveform_file(path("entry.txt")).snapshot;
    const std::string csv = read_file("entry.csv");
    const std::string expected = samples_csv(
        frame_samples(s.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale),
        {"", "", s.panel.Ch1_vdiv_str, s.panel.Ch2_vdiv_str, s.panel.Tbase_str});
    // The same samples under a header that says where they came from.
    EXPECT_EQ(csv.substr(csv.find("\r\nindex")), expected.substr(expected.find("\r\nindex")));
    EXPECT_THAT(csv, HasSubstr("the frame kept in the history that arrived at "
                               "2026-12-24T19:39:01.123Z"));

    // The sigrok session is offered beside the CSV, and written for a name ending in .sr.
    ASSERT_EQ(requests.back().other_filters.size(), 1u);
    EXPECT_EQ(requests.back().other_filters[0].second, "sr");
    EXPECT_EQ(requests.back().proposed, "20261224-193901.123.csv");
    answer = path("entry.sr");
    const std::time_t before = QDateTime::currentSecsSinceEpoch();
    h->export_samples->click();
    const std::time_t after = QDateTime::currentSecsSinceEpoch();
    const std::string session = read_file("entry.sr");
    const FrameSamples f =
        frame_samples(s.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
    bool same = false;
    for (std::time_t t = before; t <= after && !same; ++t)
        same = session == sigrok_session(f, t).bytes;
    EXPECT_TRUE(same) << session.size() << " bytes";

    answer = path("entry.png");
    h->save_picture->click();
    EXPECT_EQ(QImage(path("entry.png")).convertToFormat(QImage::Format_RGB32),
              h->image().convertToFormat(QImage::Format_RGB32));
    h->copy_picture->click();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              h->image().convertToFormat(QImage::Format_RGB32));

    // Cancelled: nothing written. Unwritable: the user is told why.
    answer.reset();
    h->save_waveform->click();
    answer = path("missing/entry.txt");
    h->save_waveform->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("Save as waveform file: Could not save " +
                                       path("missing/entry.txt").toStdString() + ": "));
}

// While the math trace is on, the History's samples carry its column as the screen's export
// does; off again, they do not.
TEST_F(KeptFramesTest, ExportSamplesCarriesTheMathTraceWhileItIsOn) {
    cycle(sine_frame(16000));
    kept->open_history();
    HistoryWindow* h = kept->history_window();
    h->choose_save = [this](QWidget*, const SaveRequest&) {
        return std::optional<QString>(path("entry.csv"));
    };
    h->select_row(0);
    const PanelSettings& p = window->panel();
    const FrameSamples f =
        frame_samples(window->Rx_data(), p.Ch1_scale, p.Ch2_scale, p.Tbase_scale);
    for (const std::optional<MathOp> math :
         {std::optional<MathOp>(), std::optional(MathOp::Ch2MinusCh1), std::optional<MathOp>()}) {
        DisplayChoices choices;
        choices.math = math;
        ASSERT_EQ(window->overlays().choose(choices), "");
        h->export_samples->click();
        const std::string csv = read_file("entry.csv");
        const std::string expected =
            samples_csv(f, {"", "", p.Ch1_vdiv_str, p.Ch2_vdiv_str, p.Tbase_str}, math);
        const std::size_t columns = expected.find("\r\nindex");
        EXPECT_TRUE(csv.substr(csv.find("\r\nindex")) == expected.substr(columns))
            << (math ? "with" : "without")
            << " the math trace: " << csv.substr(csv.find("\r\nindex"), 120);
        EXPECT_EQ(csv.find("# math: CH2 - CH1") != std::string::npos, math.has_value());
    }
}

TEST_F(KeptFramesTest, ShowInMainWindowActsAsLoadingTheEntrySavedAsAFile) {
    // A twin window on its own port, brought to the same state, loads the entry's file.
    auto twin_port_owner = std::make_unique<FakePort>();
    FakePort* twin_port = twin_port_owner.get();
    Orvane twin(std::move(twin_port_owner));
    twin.settings_path = path("orvane.txt");
    twin.show_message = [](const QString&, const QString&) {};
    twin.show_modal = [](Com_sel& d) { d.Com_exit_Click(); };
    ASSERT_TRUE(twin.Form_Load());
    twin_port->sent.clear();

    const auto both = [&](const std::function<void(Orvane&, FakePort&)>& act) {
        act(*window, *port);
        act(twin, *twin_port);
    };
    both([](Orvane& w, FakePort& p) {
        w.options(PanelGroup::Tbase)[0]->click(); // 500 us/div: ALT gives way to CH1
        w.control<QScrollBar>("Vposch2")->setValue(330);
        p.received = sine_frame(16000);
        w.Timer1_Timer();
    });
    kept->open_history();
    HistoryWindow* h = kept->history_window();
    h->choose_save = [&](QWidget*, const SaveRequest&) { return std::optional(path("e.txt")); };
    h->select_row(0);
    h->save_waveform->click();
    both([](Orvane& w, FakePort& p) {
        w.options(PanelGroup::Tbase)[8]->click(); // 200 ms/div
        w.control<QRadioButton>("Mode_CH2")->click();
        w.options(PanelGroup::Ch1_inmode)[2]->click();
        w.control<QScrollBar>("HScroll2")->setValue(300);
        p.received = sine_frame(3000);
        w.Timer1_Timer();
        p.sent.clear();
    });

    h->select_row(1);
    h->show_in_main->click();
    twin.CommonDialog1.chooser = [&](QWidget*, const QString&, const QString&) {
        return std::optional(path("e.txt"));
    };
    twin.Load_data_Click();

    EXPECT_EQ(port->sent, twin_port->sent) << "the same commands, in the same order";
    EXPECT_EQ(window->waveform_snapshot(), twin.waveform_snapshot());
    EXPECT_EQ(window->screen.image(), twin.screen.image());
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->acquisition().timer().Interval(), twin.acquisition().timer().Interval());
    EXPECT_THAT(window->windowTitle().toStdString(), HasSubstr("History: "));
    // Put back from the history, the frame is not kept a second time.
    EXPECT_EQ(kept->history().rowCount(), 2);
}

TEST_F(KeptFramesTest, TheStopWhenDialogSaysWhatIsWrongAndKeepsWhatWasTyped) {
    struct Answer {
        QString typed;
        bool accepted;
        std::string problem;
    };
    std::vector<Answer> seen;
    QString typing;
    kept->exec_stop_when = [&](StopWhenDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Stop when");
        seen.push_back({d.text->toPlainText(), false, ""});
        d.text->setPlainText(typing);
        d.buttons->button(QDialogButtonBox::Ok)->click();
        seen.back().accepted = d.result() == QDialog::Accepted;
        seen.back().problem =
            d.problem->isVisible() || !d.problem->isHidden() ? d.problem->text().toStdString() : "";
        EXPECT_EQ(d.text->toPlainText(), typing) << "what was typed stays";
    };

    typing = "CH1.vpp>2.5\n\nCH3.freq<45";
    kept->stop_when_action->trigger();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].accepted);
    EXPECT_EQ(seen[0].problem, "Line 3, CH3.freq<45: 'CH3' is not a channel; use CH1 or CH2");
    EXPECT_TRUE(kept->stop_conditions().empty());

    typing = " CH1.vpp>2.5\nCH2.freq<45 ";
    kept->stop_when_action->trigger();
    EXPECT_TRUE(seen[1].accepted);
    ASSERT_EQ(kept->stop_conditions().size(), 2u);
    EXPECT_EQ(kept->stop_conditions()[1].text, "CH2.freq<45");

    // Shown again with what is armed; emptied, nothing is.
    typing = "";
    kept->stop_when_action->trigger();
    EXPECT_EQ(seen[2].typed, "CH1.vpp>2.5\nCH2.freq<45\n");
    EXPECT_TRUE(seen[2].accepted);
    EXPECT_TRUE(kept->stop_conditions().empty());
}

TEST_F(KeptFramesTest, RecordToFolderTogglesAndSaysWhyAFolderWillNotDo) {
    std::optional<QString> folder;
    kept->choose_folder = [&](QWidget*) { return folder; };
    kept->record_action->trigger();
    EXPECT_FALSE(kept->recording());
    EXPECT_FALSE(kept->record_action->isChecked());

    folder = path("orvane.txt");
    kept->record_action->trigger();
    EXPECT_FALSE(kept->record_action->isChecked());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Record to folder: Could not record to " +
                               path("orvane.txt").toStdString() + ": it is not a folder");

    folder = path("new/rec");
    kept->record_action->trigger();
    EXPECT_TRUE(kept->recording());
    EXPECT_TRUE(kept->record_action->isChecked());
    cycle(sine_frame(1000));
    EXPECT_EQ(entries(path("new/rec")).size(), 1);
    kept->record_action->trigger();
    EXPECT_FALSE(kept->recording());
    EXPECT_FALSE(kept->record_action->isChecked());
}

// While the device is away the cycle goes on reading nothing; a bench left recording overnight
// must not come back to a folder and a history full of empty frames.
TEST_F(KeptFramesTest, CyclesWhileThePortIsGoneKeepAndRecordNothing) {
    ASSERT_EQ(kept->start_recording(path("rec")), "");
    cycle(sine_frame(16000));
    const std::size_t kept_before = kept->history().history().size();
    port->vanish();
    for (int i = 0; i < 3; ++i)
        cycle(sine_frame(8000)); // never read: the port is closed
    EXPECT_EQ(entries(path("rec")).size(), 1);
    EXPECT_EQ(kept->history().history().size(), kept_before);

    window->look_for_lost_port();
    ASSERT_TRUE(port->is_open);
    cycle(sine_frame(8000));
    EXPECT_EQ(entries(path("rec")).size(), 2);
    EXPECT_EQ(kept->history().history().size(), kept_before + 1);
}

TEST_F(KeptFramesTest, AHistoryOfNoFramesKeepsNoneAndStillStops) {
    kept->set_history_frames(0);
    kept->set_stop_conditions({*parse_stop_condition("CH1.vpp>0").condition});
    cycle(sine_frame(1000));
    EXPECT_EQ(kept->history().rowCount(), 0);
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    kept->open_history();
    EXPECT_EQ(kept->history_window()->selected(), nullptr);
    EXPECT_FALSE(kept->history_window()->save_waveform->isEnabled());
    EXPECT_FALSE(kept->history_window()->export_measurements->isEnabled());
}

// One row per kept frame, oldest first, with its arrival time and both channels as --measure
// --format csv has them; no selection needed.
TEST_F(KeptFramesTest, ExportMeasurementsWritesATableOfEveryKeptFrame) {
    kept->open_history();
    HistoryWindow* h = kept->history_window();
    EXPECT_FALSE(h->export_measurements->isEnabled());
    const std::string flat = frame_text([](int) { return 34000.0; }, [](int) { return 30000.0; });
    for (const std::string& text : {sine_frame(16000), flat, sine_frame(4000)})
        cycle(text);
    EXPECT_TRUE(h->export_measurements->isEnabled());
    EXPECT_EQ(h->selected(), nullptr);
    std::vector<SaveRequest> requests;
    h->choose_save = [&](QWidget*, const SaveRequest& r) {
        requests.push_back(r);
        return std::optional(path("table.csv"));
    };
    h->export_measurements->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Export measurements");
    EXPECT_EQ(requests[0].proposed, "20261224-193903.123-measurements.csv");

    std::vector<MeasurementRow> rows;
    int second = 1;
    for (const std::string& text : {sine_frame(16000), flat, sine_frame(4000)})
        rows.push_back({"2026-12-24T19:39:0" + std::to_string(second++) + ".123Z",
                        measured(text, 1), measured(text, 2)});
    EXPECT_FALSE(rows[1].ch1.frequency); // the flat frame's dashes are in the table
    EXPECT_EQ(read_file("table.csv"), measurement_table_csv("time", rows));
    EXPECT_THAT(read_file("table.csv"), HasSubstr("\n2026-12-24T19:39:02.123Z,"));
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace orvane::testing
