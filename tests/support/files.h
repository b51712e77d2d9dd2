#pragma once
// Files as bytes, for tests that write a file, act, and look at what is left.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace orvane::testing {

// The bytes of `path`, or "<missing>" when it cannot be read.
inline std::string file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// Writes `bytes` to `path` whole; the test fails when that cannot be done.
inline void put_file(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// Every name in `folder`, hidden ones and pipes, devices and broken links too, sorted by name.
inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace orvane::testing
