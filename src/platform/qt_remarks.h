#pragma once
// Qt talks on standard error about things that are no fault of the run. Started from cron, ssh or
// CI, where no session sets XDG_RUNTIME_DIR, Qt says it falls back to a folder of its own, on
// every start, though nothing of ours uses that folder; the offscreen platform says that it does
// not pass windows' size hints on. Users and scripts that read standard error for our refusals
// would have to learn to skip those lines, so they are dropped, and every other message of Qt
// goes on as before. The folder itself is left to Qt: it is neither made nor changed here.

#include <QString>

namespace orvane {

// Whether `message` is one of those remarks.
bool is_idle_qt_remark(const QString& message);

// Drops those remarks from Qt's messages for the rest of the process; before the application
// object is made, since that is when Qt makes them.
void drop_idle_qt_remarks();

} // namespace orvane
