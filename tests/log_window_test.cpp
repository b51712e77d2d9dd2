// A frame log browsed from the History: a day of frames opens without reading the day, pages
// are read as they come into view, the columns sort and the kinds of frames filter in the file,
// a frame is drawn, saved and put on the main window, a log still being written is read as it
// grows, and a file that is no log, or a log made to mislead, is refused or read in part with a
// message, never a crash.

#include "core/analysis/measurements.h"
#include "core/files/frame_log.h"
#include "core/files/frame_log_writer.h"
#include "core/frame/frame_samples.h"
#include "drawing/waveform_screen.h"
#include "platform/sqlite_database.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"
#include "support/waveform_snapshot.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/log_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

constexpr int64_t kStart = 1798761600000; // 2027-01-01T00:00:00.000Z

LoggedFrame logged(int i) {
    LoggedFrame f;
    f.arrival_ms = kStart + 1000 * i;
    f.snapshot = snapshot_at_1v_10ms(frame_text([i](int k) { return sine(k, 40, 9000 + 500 * i); },
                                                [](int k) { return sine(k, 80, 7000); }));
    f.whole = i % 2 == 0;
    const PanelSettings& p = f.snapshot.panel;
    const FrameSamples s =
        frame_samples(f.snapshot.Rx_data, p.Ch1_scale, p.Ch2_scale, p.Tbase_scale);
    f.ch1 = measure_channel(s.ch1, p.Tbase_scale);
    f.ch2 = measure_channel(s.ch2, p.Tbase_scale);
    return f;
}

void exec(const QString& path, const std::string& sql) {
    std::string why;
    const auto db =
        SqliteDatabase::open(path.toStdString(), SqliteDatabase::Mode::ReadWriteCreate, why);
    ASSERT_TRUE(db) << why;
    ASSERT_EQ(db->exec(sql), "") << sql;
}

// What marks a file as a log of this schema, and nothing else.
std::string ours() {
    return "PRAGMA application_id = " + std::to_string(kFrameLogApplicationId) +
           "; PRAGMA user_version = " + std::to_string(kFrameLogSchema) + ";";
}

// A log of `frames`: two logged as the window logs them, the rest copies of the first made in
// one statement (a day written frame by frame would take minutes), each a second after the
// last, its CH1 Vpp from a cycle of 1000 values and every third cut short.
void make_log(const QString& path, int frames) {
    {
        std::string why;
        const auto log = FrameLog::open(path, 0, why);
        ASSERT_TRUE(log) << why;
        ASSERT_EQ(log->add(logged(0)), "");
        ASSERT_EQ(log->add(logged(1)), "");
    }
    if (frames <= 2)
        return;
    exec(path,
         "BEGIN;"
         "CREATE TEMP TABLE k(i INTEGER PRIMARY KEY);"
         "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(frames - 1) +
             ") INSERT INTO k SELECT i FROM n;"
             "INSERT INTO frames SELECT k.i + 1, f.time, f.time_ms + 1000 * k.i, k.i % 3 != 0,"
             " f.ch1_vdiv, f.ch2_vdiv, f.tbase, (k.i * 7919 % 1000) / 100.0, f.ch1_max,"
             " f.ch1_min, f.ch1_mean, f.ch1_rms, f.ch1_freq, f.ch1_period, f.ch1_duty,"
             " f.ch2_vpp, f.ch2_max, f.ch2_min, f.ch2_mean, f.ch2_rms, f.ch2_freq,"
             " f.ch2_period, f.ch2_duty, f.ch1_clipped, f.ch2_clipped, f.settings"
             " FROM k, frames AS f WHERE f.id = 1;"
             "INSERT INTO frame_texts SELECT k.i + 1, t.text FROM k, frame_texts AS t"
             " WHERE t.id = 1;"
             "COMMIT;");
}

class LogWindowTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        kept = window->frame_tools->kept_frames;
        kept->open_history();
        kept->choose_log_to_open = [this](QWidget*) -> std::optional<QString> { return chosen; };
    }

    // Through the History's button, as a user opens one.
    LogWindow* open(const QString& file) {
        chosen = file;
        kept->history_window()->open_log->click();
        return kept->log_window();
    }

    QString cell(LogWindow* w, int row, int column) const {
        return w->model().index(row, column).data().toString();
    }
    // Paints the list as it is on view, so that the rows in view are asked for.
    static void paint(LogWindow* w) {
        QApplication::processEvents();
        (void)w->list()->viewport()->grab();
    }

    KeptFrames* kept = nullptr;
    QString chosen;
};

TEST_F(LogWindowTest, ADayOpensAtOnceAndIsReadOnlyWhereItIsOnView) {
    constexpr int kFrames = 86400;
    make_log(path("day.sqlite"), kFrames);
    LogWindow* w = open(path("day.sqlite"));
    ASSERT_TRUE(w) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(w->windowTitle(), "History: day.sqlite");
    EXPECT_EQ(w->summary->text(), "day.sqlite: 86400 frames");
    ASSERT_EQ(w->model().rowCount(), kFrames);
    paint(w);
    // Newest first, as in the History.
    EXPECT_EQ(cell(w, 0, LogModel::Arrived), arrival_text(kStart + 1000 * (kFrames - 1)));
    EXPECT_LE(w->model().pages_read(), 2);
    w->list()->scrollToBottom();
    paint(w);
    EXPECT_EQ(cell(w, kFrames - 1, LogModel::Arrived), arrival_text(kStart));
    w->list()->verticalScrollBar()->setValue(w->list()->verticalScrollBar()->maximum() / 2);
    paint(w);
    // A page or two for each place looked at, out of 338.
    EXPECT_LE(w->model().pages_read(), 8);

    // Sorted by the file: the smallest CH1 Vpp first, then the largest.
    w->list()->sortByColumn(LogModel::Ch1Vpp, Qt::AscendingOrder);
    EXPECT_EQ(cell(w, 0, LogModel::Ch1Vpp), QString::fromStdString(volts_text(0.0)));
    const double largest = std::max({9.99, logged(0).ch1.peak_to_peak, logged(1).ch1.peak_to_peak});
    EXPECT_EQ(cell(w, kFrames - 1, LogModel::Ch1Vpp), QString::fromStdString(volts_text(largest)));
    w->list()->sortByColumn(LogModel::Ch1Vpp, Qt::DescendingOrder);
    EXPECT_EQ(cell(w, 0, LogModel::Ch1Vpp), QString::fromStdString(volts_text(largest)));
    w->list()->sortByColumn(LogModel::Arrived, Qt::AscendingOrder);
    EXPECT_EQ(cell(w, 0, LogModel::Arrived), arrival_text(kStart));

    // The kinds of frames, counted by the file: frame 1 and every third copy came cut short.
    w->show_choice->setCurrentIndex(2);
    const int cut = 1 + (kFrames - 1) / 3; // frame 1, and copies 3, 6, 9...
    EXPECT_EQ(w->model().rowCount(), cut);
    EXPECT_EQ(w->summary->text(), QStringLiteral("day.sqlite: %1 frames").arg(cut));
    for (int row : {0, 1, cut - 1})
        EXPECT_EQ(cell(w, row, LogModel::Whole), "cut short") << row;
    w->show_choice->setCurrentIndex(1);
    EXPECT_EQ(w->model().rowCount(), kFrames - cut);
    EXPECT_EQ(cell(w, 0, LogModel::Whole), "");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// The selected frame is drawn as the screen drew it, saved as the waveform file it came as, and
// put on the main window as the History's own rows are.
TEST_F(LogWindowTest, AFrameIsDrawnSavedAndShownInTheMainWindow) {
    make_log(path("two.sqlite"), 2);
    LogWindow* w = open(path("two.sqlite"));
    ASSERT_TRUE(w);
    w->select_row(0); // the newest: frame 1
    ASSERT_TRUE(w->selected());
    const LoggedFrame f = logged(1);
    EXPECT_TRUE(w->selected()->snapshot == f.snapshot);
    EXPECT_EQ(w->image(), waveform_picture(f.snapshot, kStartupSelection, std::nullopt));
    EXPECT_EQ(cell(w, 0, LogModel::Ch1Vpp), QString::fromStdString(volts_text(f.ch1.peak_to_peak)));

    w->choose_save = [this](QWidget*, const SaveRequest& r) -> std::optional<QString> {
        EXPECT_EQ(r.proposed.toStdString(), "20270101-000001.000.txt");
        return path("saved.txt");
    };
    w->save_waveform->click();
    EXPECT_EQ(read_file("saved.txt"), waveform_file_text(f.snapshot));

    w->show_in_main->click();
    EXPECT_EQ(window->waveform_snapshot().Rx_data, f.snapshot.Rx_data);
    EXPECT_THAT(window->windowTitle().toStdString(), HasSubstr("History: "));
    // Put back from the log, the frame is not kept again.
    EXPECT_EQ(kept->history().rowCount(), 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Opened while a run writes it, the list grows on Reload and keeps the frame selected.
TEST_F(LogWindowTest, ALogBeingWrittenIsReadAsItGrows) {
    std::string why;
    const std::unique_ptr<FrameLogWriter> writer =
        FrameLogWriter::open(path("live.sqlite"), 0, why);
    ASSERT_TRUE(writer) << why;
    for (int i = 0; i < 3; ++i)
        writer->add(logged(i));
    writer->wait_written();
    LogWindow* w = open(path("live.sqlite"));
    ASSERT_TRUE(w) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(w->model().rowCount(), 3);
    w->select_row(1);
    ASSERT_TRUE(w->selected());
    const int64_t selected = w->selected()->id;
    for (int i = 3; i < 5; ++i)
        writer->add(logged(i));
    writer->wait_written();
    w->reload->click();
    EXPECT_EQ(w->model().rowCount(), 5);
    EXPECT_EQ(w->summary->text(), "live.sqlite: 5 frames");
    ASSERT_TRUE(w->selected());
    EXPECT_EQ(w->selected()->id, selected);
    EXPECT_EQ(cell(w, 0, LogModel::Arrived), arrival_text(kStart + 4000));
    EXPECT_EQ(writer->failure(), "");
}

struct RefusedFile {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* why;
};

void PrintTo(const RefusedFile& c, std::ostream* os) {
    *os << c.name;
}

const RefusedFile kRefused[] = {
    {"NotADatabase", [](const QString& p) { put_file(p, "time,ch1_vpp\n1,2\n"); },
     "it is not an SQLite database"},
    {"AnEmptyFile", [](const QString& p) { put_file(p, ""); }, "it is not an SQLite database"},
    {"AnotherProgramsDatabase", [](const QString& p) { exec(p, "CREATE TABLE notes(text)"); },
     "it is a database, but no frame log of Orvane"},
    {"ANewerSchema",
     [](const QString& p) {
         make_log(p, 2);
         exec(p, "PRAGMA user_version = 7");
     },
     "it is a frame log of a newer schema (7) than this program reads (1)"},
    {"OursInNameOnly", [](const QString& p) { exec(p, ours() + "CREATE TABLE x(y)"); },
     "no such table: frames"},
    {"FramesWithoutTheirColumns",
     [](const QString& p) {
         exec(p, ours() + "CREATE TABLE frames(id INTEGER PRIMARY KEY, time_ms INTEGER);"
                          "INSERT INTO frames VALUES (1, 5)");
     },
     "no such column: whole"},
    {"CutShort",
     [](const QString& p) {
         make_log(p, 400);
         QFile f(p);
         ASSERT_TRUE(f.resize(f.size() / 3));
     },
     "database disk image is malformed"},
};

class LogRefusals : public LogWindowTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(LogRefusals, SayWhyAndOpenNoWindow) {
    const RefusedFile& c = GetParam();
    c.make(path("x.sqlite"));
    const QByteArray before = QByteArray::fromStdString(read_file("x.sqlite"));
    EXPECT_FALSE(open(path("x.sqlite")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0],
                HasSubstr("Open log: Could not open " + path("x.sqlite").toStdString() + ": "));
    EXPECT_THAT(messages[0], HasSubstr(c.why));
    // Only read.
    EXPECT_EQ(QByteArray::fromStdString(read_file("x.sqlite")), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogRefusals, ::testing::ValuesIn(kRefused), RowName());

// A log that opens but holds a frame text claiming to unpack to 2 GB, and a measurement that is
// text: the list shows what it can, the frame cannot be drawn and says why, the others can.
TEST_F(LogWindowTest, AFrameMadeToMisleadIsToldAndTheRestStillRead) {
    make_log(path("odd.sqlite"), 3);
    exec(path("odd.sqlite"), "UPDATE frame_texts SET text = X'7FFFFFFF' || substr(text, 5) "
                             "WHERE id = 2; UPDATE frames SET ch1_vpp = 'lots' WHERE id = 3");
    LogWindow* w = open(path("odd.sqlite"));
    ASSERT_TRUE(w);
    paint(w);
    EXPECT_EQ(cell(w, 0, LogModel::Ch1Vpp), QString::fromStdString(volts_text(0.0)));
    w->select_row(1); // id 2
    EXPECT_FALSE(w->selected());
    EXPECT_FALSE(w->show_in_main->isEnabled());
    EXPECT_FALSE(w->problem->isHidden());
    EXPECT_EQ(w->problem->text().toStdString(),
              "Could not read that frame: frame 2 cannot be read back: its settings or its text "
              "are damaged");
    w->select_row(2);
    EXPECT_TRUE(w->selected());
    EXPECT_TRUE(w->show_in_main->isEnabled());
}

} // namespace
} // namespace orvane::testing
