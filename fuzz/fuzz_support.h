#pragma once
// What the fuzz targets share: a headless application made once, a private folder for the files
// they feed to the program, and a check that stops the run with a message.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::fuzz {

// Offscreen, with config and runtime folders of its own so that nothing of the user's is read
// or written. Made once per process and never destroyed: libFuzzer ends the process itself.
inline QApplication& headless_app() {
    static QTemporaryDir* home = [] {
        auto* dir = new QTemporaryDir;
        const QByteArray base = dir->path().toLocal8Bit();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
        QDir().mkpath(dir->path() + "/runtime");
        QFile::setPermissions(dir->path() + "/runtime", QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
        return dir;
    }();
    static int argc = 1;
    static char name[] = "orvane-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)home;
    return *app;
}

// A folder for this process's input files, removed at exit.
inline const QTemporaryDir& work_dir() {
    static QTemporaryDir dir;
    return dir;
}

inline QString work_path(const char* name) {
    return work_dir().filePath(QString::fromLatin1(name));
}

inline void put_file(const QString& path, std::string_view bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline std::string file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// A broken property is a finding like a crash: abort, so that libFuzzer keeps the input.
#define ORVANE_FUZZ_CHECK(cond, ...)                                                               \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #cond);        \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

} // namespace orvane::fuzz
