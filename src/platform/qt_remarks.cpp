#include "platform/qt_remarks.h"

#include <QtGlobal>

namespace orvane {

namespace {

QtMessageHandler next_handler = nullptr;
bool installed = false;

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && is_idle_qt_remark(message))
        return;
    if (next_handler)
        next_handler(type, context, message);
}

} // namespace

bool is_idle_qt_remark(const QString& message) {
    // A runtime folder with wrong permissions is a fault of the machine and still reported.
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
           message == QLatin1String("This plugin does not support propagateSizeHints()");
}

void drop_idle_qt_remarks() {
    if (!installed)
        next_handler = qInstallMessageHandler(filtered);
    installed = true;
}

} // namespace orvane
