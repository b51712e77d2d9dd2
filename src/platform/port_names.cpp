#include "platform/port_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string link_port(int n, const std::string& target, const std::string& links_folder) {
    const QString folder = QString::fromStdString(links_folder);
    if (!QDir().mkpath(folder))
        return "cannot create the folder " + links_folder;
    const QString link = folder + QStringLiteral("/com") + QString::number(n);
    const QFileInfo old(link);
    if (old.exists() && !old.isSymLink())
        return link.toStdString() + " is not a link; it is left as it is";
    // A new link beside the old one, renamed over it: the port never names nothing.
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    if (!QFile::link(QString::fromStdString(target), fresh))
        return "cannot create the link " + fresh.toStdString();
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) !=
        0) {
        const std::string why = std::strerror(errno);
        QFile::remove(fresh);
        return "cannot replace " + link.toStdString() + ": " + why;
    }
    return {};
}

} // namespace orvane
