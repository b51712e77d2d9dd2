// A headless run whose log cannot go on: its folder removed under it. The log stops with the
// reason on standard error, whatever else keeps the frames goes on, and the run ends with status
// 1, at once when nothing is left to keep the frames in: an unattended run must not pass for one
// that kept everything.

#include "support/files.h"
#include "support/headless_fixture.h"
#include "support/row_name.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace orvane::testing {
namespace {

struct LostLog {
    const char* name;
    QStringList also;      // besides --log logs/log.sqlite
    int recorded;          // files in rec at the end
    std::string last_line; // what the run says last starts with this
};

void PrintTo(const LostLog& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessLostLog : public HeadlessFixture, public ::testing::WithParamInterface<LostLog> {};

TEST_P(HeadlessLostLog, StopsTheLogTellsWhyAndEndsWithOne) {
    const LostLog& c = GetParam();
    auto sim = start_sim(1);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("logs")));
    start(QStringList{"--log", "logs/log.sqlite"} + c.also);
    ASSERT_TRUE(run_events(10000, [&] {
        return ask_log("SELECT count(*) FROM frames;", "logs/log.sqlite") == "2\n";
    }));
    ASSERT_TRUE(QDir(dir.filePath("logs")).removeRecursively());
    EXPECT_EQ(finish(), 1) << err;
    EXPECT_NE(err.find("orvane: Logging to " + dir.filePath("logs/log.sqlite").toStdString() +
                       " stopped: the folder is not there any more.\n"),
              std::string::npos)
        << err;
    const std::string last = err.substr(err.rfind("orvane: ", err.size() - 2));
    EXPECT_EQ(last.substr(0, c.last_line.size()), c.last_line) << err;
    EXPECT_EQ(entries(dir.filePath("rec")).size(), c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessLostLog,
    ::testing::Values(
        // The recording goes on to the frames asked for.
        LostLog{
            "WithARecording", {"--record", "rec", "--frames", "4"}, 4, "orvane: 4 frames kept\n"},
        // Nothing else keeps them: the run ends at the frame the log could not take.
        LostLog{"Alone", {"--frames", "10"}, 0, "orvane: nothing is left to keep the frames in; "}),
    RowName());

} // namespace
} // namespace orvane::testing
