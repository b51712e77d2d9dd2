// Settings and waveform files far larger than any real one: sparse files of gigabytes without a
// line end, and a file that another program keeps growing while it is loaded. Each must come
// out as a real file of its kind would, at once, instead of freezing the window while it reads.

#include "core/files/waveform_lines.h"
#include "platform/text_file.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace orvane::testing {
namespace {

constexpr off_t kGiB = off_t{1} << 30;

// `head`, then holes up to `size` bytes: reads as NUL bytes and costs no disk.
void make_sparse(const QString& path, const std::string& head, off_t size) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// The line reader under the bound: every kind of line end, a CR LF split across the reader's
// 64 KiB chunks, lines cut at their cap, and the stop at lines x (cap + CR LF) bytes.
struct LinesCase {
    const char* name;
    std::string bytes;
    std::size_t max_lines, cap;
    std::vector<std::string> lines;
    bool stopped_at_bound;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadLinesTable : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadLinesTable, SplitsCutsAndStops) {
    const LinesCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath("lines.txt");
    make_sparse(file, c.bytes, static_cast<off_t>(c.bytes.size()));
    const ReadLines read = read_lines(file, c.max_lines, c.cap);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.stopped_at_bound, c.stopped_at_bound);
}

const std::string kChunkMinusOne(64 * 1024 - 1, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLinesTable,
    ::testing::Values(
        LinesCase{"EveryLineEnd", "a\r\nb\rc\nd", 9, 10, {"a", "b", "c", "d"}, false},
        LinesCase{"EmptyLinesCount", "\r\n\n\r\r\n", 9, 10, {"", "", "", ""}, false},
        LinesCase{"CrLfAcrossChunks",
                  kChunkMinusOne + "\r\nz\r\n",
                  9,
                  1 << 17,
                  {kChunkMinusOne, "z"},
                  false},
        LinesCase{
            "ALongLineIsCutAndTheNextStillRead", "abcdefgh\r\nij", 3, 3, {"abc", "ij"}, false},
        LinesCase{"StopsAfterMaxLines", "a\r\nb\r\nc\r\n", 2, 10, {"a", "b"}, false},
        LinesCase{"ExactlyAtTheBound", "abc\r\n", 1, 3, {"abc"}, false},
        LinesCase{"PastTheBound", "abcdef", 1, 3, {"abc"}, true},
        LinesCase{
            "TwoLongLinesEatTheBound", std::string(20, 'q') + "\r\nlast", 2, 5, {"qqqqq"}, true}),
    RowName());

// What the process has read so far, by the kernel's count. A bound on the bytes a load reads
// says it stopped early whatever the machine's load, where a bound on its time would not.
long long bytes_read_so_far() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Far above what a correct reading takes (the bound of 54 lines at their longest), far below
// the gigabytes that reading to the end takes.
constexpr long long kReadCeiling = 256LL << 20;

struct SettingsCase {
    const char* name;
    std::string head;
    off_t size;
    int port; // 0: the line names no port, so the port dialog comes up
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeSettingsFile : public OrvaneFixture,
                         public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(HugeSettingsFile, StartUpReadsOnlyTheHeadOfTheFirstLine) {
    const SettingsCase& c = GetParam();
    make_sparse(path("orvane.txt"), c.head, c.size);
    QElapsedTimer clock;
    clock.start();
    const long long before = bytes_read_so_far();
    ASSERT_TRUE(window->Form_Load());
    const long long read = bytes_read_so_far() - before;
    const qint64 ms = clock.elapsed();
    std::printf("[ figure   ] %s: start-up read %lld bytes in %lld ms\n", c.name, read,
                static_cast<long long>(ms));
    ASSERT_GE(before, 0) << "/proc/self/io cannot be read";
    EXPECT_LT(read, kReadCeiling);
    if (c.port > 0) {
        EXPECT_EQ(dialog_showings, 0) << dialog_status.front();
        EXPECT_EQ(port->comm_port, c.port);
    } else {
        EXPECT_EQ(dialog_showings, 1);
    }
    EXPECT_TRUE(port->is_open);
}

INSTANTIATE_TEST_SUITE_P(
    Sparse, HugeSettingsFile,
    ::testing::Values(SettingsCase{"NumberThenEightGigabytesWithoutALineEnd", " 3 ", 8 * kGiB, 3},
                      SettingsCase{"NumberThenALineEndThenTwoGigabytes", " 3 \r\n", 2 * kGiB, 3},
                      SettingsCase{"FourGigabytesOfNothing", "", 4 * kGiB, 0}),
    RowName());

// The waveform file: anything larger than 54 lines at their longest is refused, with the
// message every refusal of a load gives, and changes nothing.
class HugeWaveformFile : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
            return path("wave.txt");
        };
        start();
        window->options(PanelGroup::Ch1_vdiv)[0]->click();
        port->sent.clear();
    }

    struct Cost {
        long long bytes;
        qint64 ms;
    };

    // Loads wave.txt and checks the refusal; returns what the load read and how long it took. A
    // growing file may also be caught at a moment it holds fewer lines than a waveform file, which
    // is a refusal as good (`or_short`).
    Cost expect_refused(bool or_short = false) {
        messages.clear();
        QElapsedTimer clock;
        clock.start();
        const long long before = bytes_read_so_far();
        window->Load_data_Click();
        const Cost cost{bytes_read_so_far() - before, clock.elapsed()};
        EXPECT_GE(before, 0) << "/proc/self/io cannot be read";
        EXPECT_EQ(messages.size(), 1u);
        if (!messages.empty()) {
            const std::string path_text = path("wave.txt").toStdString();
            EXPECT_EQ(messages[0].find("Load: Could not load " + path_text + ": "), 0u)
                << messages[0];
            const bool large =
                messages[0].find("larger than a waveform file can be") != std::string::npos;
            const bool short_file =
                or_short && messages[0].find("a waveform file has 54 lines") != std::string::npos;
            EXPECT_TRUE(large || short_file) << messages[0];
            EXPECT_TRUE(
                messages[0].ends_with(". Nothing of it was applied; acquisition is stopped."))
                << messages[0];
        }
        EXPECT_EQ(window->panel().Ch1_vdiv_cmd, "B") << "a setting was taken from the refused file";
        EXPECT_EQ(port->sent, "");
        EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
        return cost;
    }
};

struct WaveformCase {
    const char* name;
    bool good_head; // starts with 54 good lines
    off_t size;
};

void PrintTo(const WaveformCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeWaveformFiles : public HugeWaveformFile,
                          public ::testing::WithParamInterface<WaveformCase> {};

TEST_P(HugeWaveformFiles, AreRefusedAtOnce) {
    const WaveformCase& c = GetParam();
    WaveformSnapshot good;
    good.panel.Ch1_vdiv_cmd = "I";
    make_sparse(path("wave.txt"), c.good_head ? waveform_file_text(good) : "", c.size);
    const Cost cost = expect_refused();
    std::printf("[ figure   ] %s: refused after reading %lld bytes in %lld ms\n", c.name,
                cost.bytes, static_cast<long long>(cost.ms));
    EXPECT_LT(cost.bytes, kReadCeiling);
}

INSTANTIATE_TEST_SUITE_P(
    Sparse, HugeWaveformFiles,
    ::testing::Values(WaveformCase{"OneGigabyteWithoutALineEnd", false, kGiB},
                      WaveformCase{"EightGigabytesWithoutALineEnd", false, 8 * kGiB},
                      WaveformCase{"FiftyFourGoodLinesThenAGigabyte", true, kGiB}),
    RowName());

// Another program grows the file (by holes, so the disk stays free) by 4 GB/s, faster than
// reading to its end could ever catch up; the load starts while the file is still small.
TEST_F(HugeWaveformFile, AFileThatKeepsGrowingIsRefusedAtOnce) {
    make_sparse(path("wave.txt"), "", 1 << 20);
    std::atomic<bool> stop{false};
    std::thread grower([&] {
        const int fd = ::open(path("wave.txt").toLocal8Bit().constData(), O_WRONLY);
        off_t size = 1 << 20;
        // Stops by itself after 8 GiB, so that a load that follows it to the end still ends.
        while (!stop && size < 8 * kGiB) {
            size += 4 << 20;
            (void)::ftruncate(fd, size);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    });
    struct stat st {};
    while (::stat(path("wave.txt").toLocal8Bit().constData(), &st) == 0 && st.st_size <= 1 << 20)
        std::this_thread::yield();
    const Cost cost = expect_refused(true);
    stop = true;
    grower.join();
    std::printf("[ figure   ] a growing file: refused after reading %lld bytes in %lld ms\n",
                cost.bytes, static_cast<long long>(cost.ms));
    EXPECT_LT(cost.bytes, kReadCeiling);
}

} // namespace
} // namespace orvane::testing
