#include "core/panel/panel_settings.h"

namespace orvane {

void take_labels_and_scales(PanelSettings& to, const PanelSettings& from) {
    to.Ch1_vdiv_str = from.Ch1_vdiv_str;
    to.Ch1_scale = from.Ch1_scale;
    to.Ch2_vdiv_str = from.Ch2_vdiv_str;
    to.Ch2_scale = from.Ch2_scale;
    to.Tbase_str = from.Tbase_str;
    to.Tbase_scale = from.Tbase_scale;
}

} // namespace orvane
