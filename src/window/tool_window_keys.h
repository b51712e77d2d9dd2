#pragma once
// The keys every window beside the main one answers: Escape closes it, and the keys that open
// and close those windows work from inside each of them as from the main window, so that
// Ctrl+M closes the Measurements window it was typed in.

#include <QList>

class QAction;
class QWidget;

namespace orvane {

void give_tool_window_keys(QWidget& tool, const QList<QAction*>& window_keys);

} // namespace orvane
