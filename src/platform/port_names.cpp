#include "platform/port_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {

std::string port_links_folder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return (base + QStringLiteral("/orvane/ports")).toStdString();
}

std::string port_link_path(int n, const std::string& links_folder) {
    return links_folder + "/com" + std::to_string(n);
}

std::string device_for_port(int n, const std::string& links_folder) {
#ifdef Q_OS_WIN
    (void)links_folder;
    return "COM" + std::to_string(n);
#else
    const QFileInfo link(QString::fromStdString(port_link_path(n, links_folder)));
    // A dangling link still names its target: opening it then reports the missing device.
    if (link.isSymLink())
        return link.symLinkTarget().toStdString();
    return "/dev/ttyS" + std::to_string(n - 1);
#endif
}

} // namespace orvane
