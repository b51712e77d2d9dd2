// Averaging and persistence against the simulated instrument on a pseudo-terminal: the frame
// shown is the mean of the last frames the instrument sent, and the frames drawn under it are
// those shown before it, older ones dimmer.

#include "core/frame/frame_decode.h"
#include "core/overlays/persistence.h"
#include "support/frame_means.h"
#include "support/pty_window_fixture.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orvane::testing {
namespace {

// A frame's two traces as a persisted frame draws them: CH1's whole trace, then CH2's.
void add_frame_lines(std::vector<Screen::DrawnLine>& to, const std::string& text, int v1, int v2,
                     QRgb c1, QRgb c2) {
    const FrameRows rows = decode_frame(text);
    for (const auto& [trace, v, colour] :
         {std::tuple{&rows.ch1, v1, c1}, std::tuple{&rows.ch2, v2, c2}})
        for (std::size_t k = 4; k < static_cast<std::size_t>(kFramePairs); ++k)
            to.push_back({static_cast<int>(k) - 1, v + (*trace)[k - 1], static_cast<int>(k),
                          v + (*trace)[k], colour});
}

class PtyOverlays : public PtyWindowFixture {};

// The cycle run by hand, each after the instrument had time to answer the last request, so that
// what each cycle received is known; the mean and the persisted frames worked out from that.
TEST_F(PtyOverlays, TheMeanAndThePersistedFramesAreThoseOfWhatTheSimulatorSent) {
    auto sim = start_sim(1);
    make_window();
    ASSERT_TRUE(window->Form_Load());
    window->acquisition().timer().setEnabled(false);
    window->overlays().set_average(2);
    window->overlays().set_persistence(PersistenceDepth{3, false});
    std::vector<std::string> shown;
    std::string last_whole;
    int whole = 0;
    for (int n = 0; n < 6; ++n) {
        (void)run_events(900);
        window->Timer1_Timer();
        const std::string& sent = window->shown_frame().Rx_data;
        // A reply that is not a whole frame is shown as it came and left out of the mean.
        if (!is_whole_frame(sent)) {
            shown.push_back(sent);
            continue;
        }
        ++whole;
        shown.push_back(last_whole.empty() ? sent : counts_text(mean_counts({last_whole, sent})));
        last_whole = sent;
        EXPECT_EQ(window->Rx_data(), shown.back()) << n;
    }
    // The simulator's frames move from one to the next: a mean is not a frame as sent.
    ASSERT_GE(whole, 3);
    EXPECT_NE(window->Rx_data(), window->shown_frame().Rx_data);

    // Drawn again as it stands: the three frames shown last under the newest, oldest first, at
    // 10 %, 27.5 % and 45 % of the channel's colour.
    std::vector<Screen::DrawnLine> lines;
    window->screen.line_log = &lines;
    window->redraw_screen();
    window->screen.line_log = nullptr;
    const int v1 = window->control<QScrollBar>("Vposch1")->value();
    const int v2 = window->control<QScrollBar>("Vposch2")->value();
    std::vector<Screen::DrawnLine> want;
    for (const auto& [age, level] : {std::pair{3, 26}, {2, 70}, {1, 115}})
        add_frame_lines(want, shown[shown.size() - static_cast<std::size_t>(age)], v1, v2,
                        qRgb(0, level, 0), qRgb(level, 0, 0));
    // What the layer drew comes before them, the live traces after.
    const auto first = std::search(lines.begin(), lines.end(), want.begin(), want.end());
    EXPECT_NE(first, lines.end());
    EXPECT_EQ(window->overlays().persisted(), 3);
}

} // namespace
} // namespace orvane::testing
