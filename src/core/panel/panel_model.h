#pragma once
// The front panel as the program keeps it: the settings last told to the instrument, which
// option of each group is selected, and the one statement of how selecting an option moves the
// others and what it sends. The window shows this model and hands it the user's clicks; a
// picture of a waveform file made without a window asks it the same questions.

#include "core/files/waveform_lines.h"
#include "core/panel/front_panel.h"
#include "core/panel/panel_selection.h"
#include "core/panel/panel_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The option groups, in the order a waveform file lists their options. The display mode's rows
// are CH1, ALT, CH2; the others' are the rows of their tables in core/panel/front_panel.h.
enum class PanelGroup : uint8_t { Mode, Ch1_vdiv, Ch2_vdiv, Ch1_inmode, Ch2_inmode, Tbase };
inline constexpr std::size_t kPanelGroupCount = 6;
inline constexpr std::array<std::size_t, kPanelGroupCount> kPanelGroupSizes{3,
                                                                            kVdivRows.size(),
                                                                            kVdivRows.size(),
                                                                            kInmodeRows.size(),
                                                                            kInmodeRows.size(),
                                                                            kTbaseRows.size()};
static_assert(kWaveformOptionCount ==
              3 + 2 * kVdivRows.size() + 2 * kInmodeRows.size() + kTbaseRows.size());
// The selected row of each group, or none.
using PanelOptions = std::array<std::optional<int>, kPanelGroupCount>;

// The name the design gives an option's control: "Mode_ALT", "Ch2_0025mv", "Time_0500us".
std::string_view panel_option_name(PanelGroup group, int row);
struct PanelOption {
    PanelGroup group;
    int row;
};
// The option of such a name; none for any other.
std::optional<PanelOption> panel_option_named(std::string_view name);

// What one action did: the commands in the order they go to the instrument, one per write, and
// whether the time base's handler ran (the acquisition timer then takes Tbase_interval).
struct PanelEffect {
    std::vector<std::string> sent;
    bool interval_set = false;
};

class PanelModel {
  public:
    // Nothing selected and nothing told, as before start-up selects its options.
    PanelModel() = default;
    PanelModel(const PanelSettings& settings, const PanelOptions& selected)
        : settings_(settings), selected_(selected) {}
    // Only the display mode and time base selected.
    PanelModel(const PanelSettings& settings, const PanelSelection& selection);

    const PanelSettings& settings() const { return settings_; }
    // The selected row of the group; none after a file that selects none of its options.
    std::optional<int> selected(PanelGroup group) const;
    // The display mode and time base: the two groups that move each other.
    PanelSelection selection() const;

    // Option `row` of `group` becomes the selected one, as a click or the program selects it.
    // Selecting the selected option again changes nothing and sends nothing.
    PanelEffect select(PanelGroup group, int row);
    // Leaves the group with nothing selected when `row` is its selected option; sends nothing.
    void clear(PanelGroup group, int row);

    // A waveform file's settings and selections. Its commands are taken first; then each of its
    // option lines in file order selects (true) or clears (false) its option, with what that
    // selection sends and moves, the display mode acting on the time base from before the load;
    // then the file's labels and scales win over what the selections stored.
    PanelEffect load(const WaveformSnapshot& file);

    // The 34 options in the order a waveform file lists them: true for the selected ones.
    std::array<bool, kWaveformOptionCount> options() const;

  private:
    void choose(PanelGroup group, int row, PanelEffect& effect);
    void run_handler(PanelGroup group, int row, PanelEffect& effect);
    void tbase_chosen(int row, PanelEffect& effect);
    void mode_chosen(int row, PanelEffect& effect);

    PanelSettings settings_;
    PanelOptions selected_{};
};

// The selection after loading a file with these option lines over `before`, for a picture of
// the file made without a window. The lines act in file order, the display mode while the time
// base is still the one from before: a true line selects its option and a false one clears it;
// ALT selected at 500 us/div moves the time base to 1 ms/div, and 500 us/div selected under ALT
// or CH1 leaves CH1. Only a change of selection couples, as only a change runs a handler.
PanelSelection selection_after_load(PanelSelection before,
                                    const std::array<bool, kWaveformOptionCount>& options);

} // namespace orvane
