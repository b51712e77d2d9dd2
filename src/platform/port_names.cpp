#include "platform/port_names.h"

#include "platform/text_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvane {

std::string config_folder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return (base + QStringLiteral("/orvane")).toStdString();
}

std::string port_links_folder() {
    return config_folder() + "/ports";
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

std::string ignored_port_entry(int n, const std::string& links_folder) {
    const QFileInfo entry(QString::fromStdString(port_link_path(n, links_folder)));
    if (entry.isSymLink() || !entry.exists())
        return {};
    const char* kind = entry.isDir()    ? "a folder"
                       : entry.isFile() ? "a regular file"
                                        : "a device or other special file";
    return kind;
}

std::string link_port(int n, const std::string& target, const std::string& links_folder) {
    const QString folder = QString::fromStdString(links_folder);
    if (const std::string why = make_folders(folder); !why.empty())
        return "cannot create the folder " + links_folder + ": " + why;
    const QString link = folder + QStringLiteral("/com") + QString::number(n);
    const QFileInfo old(link);
    if (old.exists() && !old.isSymLink())
        return link.toStdString() + " is not a link; it is left as it is";
    // A new link beside the old one, renamed over it: the port never names nothing. The new
    // link's name is this call's own, so that another program linking the same number at the
    // same moment neither renames our half-made link nor has its own renamed by us.
    const QByteArray to = QFile::encodeName(QString::fromStdString(target));
    QByteArray fresh;
    for (int attempt = 0;; ++attempt) {
        fresh = QFile::encodeName(
            QStringLiteral("%1/.com%2.%3.%4.new")
                .arg(folder)
                .arg(n)
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (::symlink(to.constData(), fresh.constData()) == 0)
            break;
        if (errno != EEXIST || attempt == 8)
            return "cannot create the link " + fresh.toStdString() + ": " + std::strerror(errno);
    }
    if (std::rename(fresh.constData(), QFile::encodeName(link).constData()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(fresh.constData());
        return "cannot replace " + link.toStdString() + ": " + why;
    }
    return {};
}

} // namespace orvane
