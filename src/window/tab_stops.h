#pragma once
// Tab reaches a group of options on its selected option only, so that Space there changes
// nothing; the arrow keys still move between the options (and select them, as Qt does). While
// nothing is selected every option is a stop.

class QButtonGroup;

namespace orvane {

void one_tab_stop(QButtonGroup* group);

} // namespace orvane
