#include "window/tool_window_keys.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace orvane {

void give_tool_window_keys(QWidget& tool, const QList<QAction*>& window_keys) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &tool);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &tool, [&tool] { tool.close(); });
    // An action answers its key in every window it is added to; its check mark and its work
    // stay the main window's.
    for (QAction* a : window_keys)
        if (a)
            tool.addAction(a);
}

} // namespace orvane
