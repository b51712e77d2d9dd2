// Bad replies over a real pseudo-terminal: random bytes, lower-case hex, CR and LF inside the
// frame, a reply split by a pause, half a frame. Every byte must reach the frame text as sent
// (the tty changes none of them) and be drawn as the decoding rule reads it: no check, no
// resynchronisation, missing groups at row 399.

#include "core/frame/frame_decode.h"
#include "instrument.h"
#include "support/pty_window_fixture.h"
#include "support/row_name.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

// The rows of both traces for samples 4 to 511 (the end points of the 508 segments), without
// the position offsets; samples 0 to 3 are never drawn as an end point.
struct Traces {
    std::array<int, kFramePairs> ch1{}, ch2{};
    bool operator==(const Traces&) const = default;
};

// The segments the window drew, read back from its drawing log.
Traces drawn(const std::vector<Screen::DrawnLine>& lines, int vpos1, int vpos2, int* segments) {
    Traces t;
    *segments = 0;
    for (const Screen::DrawnLine& l : lines) {
        if (l.colour == qRgb(0, 255, 0))
            t.ch1[static_cast<size_t>(l.x2)] = l.y2 - vpos1;
        else if (l.colour == qRgb(255, 0, 0))
            t.ch2[static_cast<size_t>(l.x2)] = l.y2 - vpos2;
        else
            continue;
        ++*segments;
    }
    return t;
}

// What an intact text decodes to, from sample 4 on as drawn() reads it.
Traces decoded(std::string_view text) {
    const FrameRows rows = decode_frame(text);
    Traces t;
    std::copy(rows.ch1.begin() + 4, rows.ch1.end(), t.ch1.begin() + 4);
    std::copy(rows.ch2.begin() + 4, rows.ch2.end(), t.ch2.begin() + 4);
    return t;
}

int row_of_hex(const std::string& digits) {
    return sample_row(static_cast<uint16_t>(std::stoul(digits, nullptr, 16)));
}

std::string first_difference(const Traces& got, const Traces& want) {
    for (size_t k = 4; k < kFramePairs; ++k) {
        if (got.ch1[k] != want.ch1[k])
            return "CH1 sample " + std::to_string(k) + ": row " + std::to_string(got.ch1[k]) +
                   " instead of " + std::to_string(want.ch1[k]);
        if (got.ch2[k] != want.ch2[k])
            return "CH2 sample " + std::to_string(k) + ": row " + std::to_string(got.ch2[k]) +
                   " instead of " + std::to_string(want.ch2[k]);
    }
    return "none";
}

// The frames the simulator makes at the settings the program starts with.
std::string frame(uint64_t n, bool lowercase = false) {
    return sim::make_frame(sim::InstrumentState{}, n, {lowercase, 0});
}

class PtyFault : public PtyWindowFixture {
  protected:
    // The simulator as port 1, and the window on it in one-shot, so that each sweep below is
    // the one cycle that runs.
    void start(const QStringList& options) {
        sim = start_sim(1, options);
        ASSERT_TRUE(sim->ready());
        make_window();
        ASSERT_TRUE(window->Form_Load());
        window->control<QRadioButton>("One_shoot")->click();
    }

    // One cycle (request, redraw, read, plot); returns what it drew. Then waits until the
    // simulator has the request, and `ms` more for its answer to arrive. The simulator is held
    // still during the cycle: an answer written while the screen is redrawn would otherwise be
    // read by the same cycle, partly or whole, as a fast instrument's may be.
    Traces sweep(int ms) {
        std::vector<Screen::DrawnLine> lines;
        const long before = requests();
        hold_simulator(true);
        window->screen.line_log = &lines;
        window->control<QPushButton>("Single_swp")->click();
        window->screen.line_log = nullptr;
        hold_simulator(false);
        EXPECT_TRUE(run_events(5000, [&] { return requests() > before; }));
        run_events(ms);
        int segments = 0;
        const Traces t = drawn(lines, window->control<QScrollBar>("Vposch1")->value(),
                               window->control<QScrollBar>("Vposch2")->value(), &segments);
        EXPECT_EQ(segments, 2 * 508) << "both traces are drawn whatever the text";
        return t;
    }

    void hold_simulator(bool stop) {
        const pid_t pid = static_cast<pid_t>(sim->pid());
        ASSERT_EQ(::kill(pid, stop ? SIGSTOP : SIGCONT), 0);
        // Wait until the stop has taken effect: the state in /proc turns to T.
        for (int i = 0; stop && i < 500 && process_state(pid) != 'T'; ++i)
            ::usleep(1000);
    }

    static char process_state(pid_t pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return '?';
        const QByteArray stat = f.readAll();
        const qsizetype paren = stat.lastIndexOf(')');
        return paren >= 0 && paren + 2 < stat.size() ? stat[paren + 2] : '?';
    }

    long requests() const {
        const std::string sent = sim->received_text();
        return static_cast<long>(std::count(sent.begin(), sent.end(), 'S'));
    }

    std::unique_ptr<SimProcess> sim;
};

struct GarbageCase {
    const char* name;
    QStringList options;
    std::function<std::string()> sent; // the simulator's first answer
    std::function<Traces()> expected;  // what must be drawn from it
};

void PrintTo(const GarbageCase& c, std::ostream* os) {
    *os << c.name;
}

class PtyGarbage : public PtyFault, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(PtyGarbage, IsReadAsSentAndDrawnAsDecoded) {
    const GarbageCase& c = GetParam();
    start(c.options + QStringList{"--no-pace"});
    sweep(600); // the first request; its answer is read by the next cycle
    const Traces got = sweep(0);

    const std::string want = c.sent();
    EXPECT_EQ(window->Rx_data().size(), want.size());
    EXPECT_TRUE(window->Rx_data() == want) << "the bytes were changed on the way";
    const Traces expected = c.expected();
    EXPECT_EQ(got, expected) << first_difference(got, expected);
    EXPECT_FALSE(window->control<QPushButton>("Comport")->toolTip().contains("No connection"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PtyGarbage,
    ::testing::Values(
        // Control characters (XON, XOFF, ^C, ^Z, NUL, CR) and bytes above 127 among them: a tty
        // left in cooked mode or a text conversion would eat or change some.
        GarbageCase{"RandomBytes",
                    {"--garbage"},
                    [] { return sim::make_garbage(0); },
                    [] { return decoded(sim::make_garbage(0)); }},
        // a-f are the same digits as A-F.
        GarbageCase{"LowerCaseHex",
                    {"--lowercase"},
                    [] { return frame(0, true); },
                    [] { return decoded(frame(0)); }},
        // A group stops at the CR: mid-record it keeps the digits before it, a group that
        // starts with CR or LF is 0; the other groups are untouched.
        GarbageCase{"CrLfInsideTheFrame",
                    {"--crlf"},
                    [] {
                        std::string f = frame(0);
                        sim::insert_crlf(f);
                        return f;
                    },
                    [] {
                        const std::string f = frame(0);
                        Traces want = decoded(f);
                        want.ch2[128] = row_of_hex(f.substr(1028, 2)); // CR at 1030
                        want.ch1[256] = 399;                           // CR at 2048
                        want.ch2[383] = row_of_hex(f.substr(3068, 3)); // CR at 3071
                        want.ch1[384] = 399;                           // LF at 3072
                        return want;
                    }},
        // Cut inside CH1 of pair 250: that group is its one digit, all later groups 0.
        GarbageCase{"HalfAFrame",
                    {"--short", "2001"},
                    [] { return frame(0).substr(0, 2001); },
                    [] {
                        const std::string f = frame(0);
                        Traces want = decoded(f);
                        want.ch1[250] = row_of_hex(f.substr(2000, 1));
                        for (size_t k = 250; k < kFramePairs; ++k) {
                            if (k > 250)
                                want.ch1[k] = 399;
                            want.ch2[k] = 399;
                        }
                        return want;
                    }}),
    RowName());

TEST_F(PtyFault, AReplySplitByAPauseIsDrawnAsTwoHalvesWithoutResynchronising) {
    // Half the answer at once, then two seconds of silence, then the rest.
    start({"--no-pace", "--split", "2000"});
    sweep(600);
    const std::string whole = frame(0);

    // Read in the pause: the first half, and nothing for the second.
    const Traces first = sweep(0);
    EXPECT_TRUE(window->Rx_data() == whole.substr(0, 2048)) << window->Rx_data().size();
    Traces want = decoded(whole);
    for (size_t k = 256; k < kFramePairs; ++k)
        want.ch1[k] = want.ch2[k] = 399;
    EXPECT_EQ(first, want) << first_difference(first, want);

    // After the pause: the second half comes first in the text and is drawn from x = 0, as
    // whatever follows it would be.
    run_events(2400);
    const Traces second = sweep(0);
    ASSERT_GE(window->Rx_data().size(), 2048u);
    EXPECT_TRUE(window->Rx_data().substr(0, 2048) == whole.substr(2048));
    const Traces shifted = decoded(whole.substr(2048));
    for (size_t k = 4; k < 256; ++k) {
        EXPECT_EQ(second.ch1[k], shifted.ch1[k]) << "CH1 sample " << k;
        EXPECT_EQ(second.ch2[k], shifted.ch2[k]) << "CH2 sample " << k;
    }
}

} // namespace
} // namespace orvane::testing
