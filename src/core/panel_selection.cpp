#include "core/panel_selection.h"

#include "core/panel_model.h"

namespace orvane {

// The front panel's own rules, over the two groups alone.
PanelSelection selection_after_load(PanelSelection before,
                                    const std::array<bool, kWaveformOptionCount>& options) {
    PanelModel panel({}, before);
    WaveformSnapshot file;
    file.options = options;
    (void)panel.load(file);
    return panel.selection();
}

} // namespace orvane
