// The redraw before each frame: the surface is cleared here; readouts, cursors and the
// graticule follow.

#include "display/orvane_form.h"

namespace orvane {

void Orvane::int_Greed() {
    screen.Cls();
}

void Orvane::screen_Click() {
    Info_on = Info_on == kTrue ? kFalse : kTrue;
}

} // namespace orvane
