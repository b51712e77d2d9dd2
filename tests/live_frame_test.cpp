// The demo's check: when a reply counts as a live frame, and how the watch over the window ends.

#include "core/frame/frame_decode.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/sim_process.h"
#include "window/live_frame_check.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

struct FrameCase {
    const char* name;
    std::string reply;
    bool whole;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

std::string with_at(std::string s, size_t at, char c) {
    s[at] = c;
    return s;
}

const std::string kFrame = [] {
    std::string s;
    for (int k = 0; k < kFramePairs; ++k)
        s += k % 2 ? "12ABfe00" : "7FFF8000";
    return s;
}();

class WholeFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WholeFrame, NeedsFourThousandAndNinetySixHexDigits) {
    EXPECT_EQ(is_whole_frame(GetParam().reply), GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFrame,
    ::testing::Values(FrameCase{"Empty", "", false},
                      FrameCase{"OneShort", kFrame.substr(0, 4095), false},
                      FrameCase{"Exact", kFrame, true},
                      FrameCase{"NextFrameBegun", kFrame + "00FF", true},
                      FrameCase{"BlankInside", with_at(kFrame, 2048, ' '), false},
                      FrameCase{"LastDigitCut", with_at(kFrame, 4095, '\r'), false},
                      FrameCase{"LineEndAfter", kFrame + "\r\n", true}),
    RowName());

struct Outcome {
    int code;
    std::string message;
};

class LiveFrame : public OrvaneFixture {
  protected:
    // Every request is answered with `reply`; the cycle runs every 20 ms.
    void start_answering(const std::string& reply) {
        auto tick = window->acquisition().timer().on_tick;
        window->acquisition().timer().on_tick = [this, tick, reply] {
            port->received = reply;
            tick();
        };
    }
    std::unique_ptr<LiveFrameCheck> watch(std::chrono::milliseconds timeout) {
        return std::make_unique<LiveFrameCheck>(*window, timeout,
                                                [this](int code, const std::string& message) {
                                                    outcomes.push_back({code, message});
                                                });
    }
    void run() {
        start();
        window->acquisition().timer().setInterval(20);
        window->show();
        run_events(3000, [&] { return !outcomes.empty(); });
        run_events(50); // nothing more may come
    }
    std::vector<Outcome> outcomes;
};

TEST_F(LiveFrame, EndsWithZeroOnceAWholeFrameInBothChannelsIsPainted) {
    start_answering(kFrame);
    const auto check = watch(2s);
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, 0);
    EXPECT_EQ(outcomes[0].message, "live frame with both traces drawn after 1 requests");
    EXPECT_TRUE(check->is_finished());
}

struct FailureCase {
    const char* name;
    std::string reply;
    bool one_channel;
    std::string reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveFrameFailure : public LiveFrame, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LiveFrameFailure, EndsWithOneAndTheReasonAtTheDeadline) {
    const FailureCase& c = GetParam();
    start_answering(c.reply);
    const auto check = watch(300ms);
    if (c.one_channel) {
        auto tick = window->acquisition().timer().on_tick;
        window->acquisition().timer().on_tick = [this, tick] {
            if (!window->control<QRadioButton>("Mode_CH1")->isChecked())
                window->control<QRadioButton>("Mode_CH1")->click();
            tick();
        };
    }
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, 1);
    EXPECT_EQ(outcomes[0].message.rfind("no live frame with both traces within 300 ms: ", 0), 0u)
        << outcomes[0].message;
    EXPECT_NE(outcomes[0].message.find(c.reason), std::string::npos) << outcomes[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveFrameFailure,
    ::testing::Values(
        FailureCase{"Silent", "", false, "no reply came in "},
        FailureCase{"CutShort", kFrame.substr(0, 2000), false,
                    "the last reply held 2000 characters, not a whole frame of 4096 hex digits"},
        FailureCase{"Garbled", with_at(kFrame, 9, 'G'), false, "held 4096 characters, not a whole"},
        FailureCase{"OneChannel", kFrame, true, "the window shows only one channel"}),
    RowName());

TEST_F(LiveFrame, APortDialogEndsStartUpWithOneAndItsReason) {
    write_file("orvane.txt", " 4 \r\n");
    port->open_failures[4] = "Permission error while locking the device";
    const auto check = watch(2s);
    EXPECT_FALSE(window->Form_Load()) << "start-up gives up instead of waiting for an answer";
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, 1);
    EXPECT_EQ(outcomes[0].message, "the port dialog came up: COM4 (/dev/fake4): Permission error "
                                   "while locking the device");
    EXPECT_EQ(check->exit_code(), 1);
}

} // namespace
} // namespace orvane::testing
