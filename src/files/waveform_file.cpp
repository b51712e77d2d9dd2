// Saving the shown frame with every setting, and loading it back for replay.

#include "display/orvane_form.h"

namespace orvane {

void Orvane::Save_data_Click() {}

void Orvane::Load_data_Click() {}

} // namespace orvane
