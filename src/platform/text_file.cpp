#include "platform/text_file.h"

#include "platform/file_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace orvane {

constexpr const char* kIsAFolder = "Is a directory";

namespace {

// Why `path` (its final target, when it is a link) is something other than a regular file,
// or empty when it is one or does not exist yet.
std::string not_regular_reason(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(file_system_name(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return kIsAFolder;
    if (S_ISFIFO(st.st_mode))
        return "it is a named pipe, not a regular file; it was left as it was";
    if (S_ISCHR(st.st_mode))
        return "it is a character device, not a regular file; it was left as it was";
    if (S_ISBLK(st.st_mode))
        return "it is a block device, not a regular file; it was left as it was";
    if (S_ISSOCK(st.st_mode))
        return "it is a socket, not a regular file; it was left as it was";
#else
    const QFileInfo info(path);
    if (info.isDir())
        return kIsAFolder;
    if (!info.exists() || info.isFile())
        return {};
#endif
    return "it is not a regular file; it was left as it was";
}

} // namespace

void append_line(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

ReadLines read_lines(const QString& path, std::size_t max_lines, std::size_t max_line_bytes) {
    ReadLines result;
    // A FIFO would wait for a writer and /dev/zero never ends a line: either hangs the window.
    if (const std::string why = not_regular_reason(path); !why.empty()) {
        result.error = why == kIsAFolder ? why : std::string("Not a regular file");
        return result;
    }
    QFile file;
#ifdef Q_OS_UNIX
    // Opened by its bytes: QFile would open the name's UTF-8, another file when it is not UTF-8.
    const int fd = ::open(file_system_name(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return result;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString().toStdString();
        return result;
    }
#endif
    const std::size_t bound = line_bytes_bound(max_lines, max_line_bytes);
    std::size_t consumed = 0;
    std::string line;
    bool in_line = false;  // characters (or a line end) seen for the current line
    bool after_cr = false; // the last byte was a CR: a following LF belongs to it
    static constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> buffer(kChunk);
    while (result.lines.size() < max_lines && consumed < bound) {
        const qint64 n =
            file.read(buffer.data(), static_cast<qint64>(std::min(kChunk, bound - consumed)));
        if (n < 0) {
            result.error = file.errorString().toStdString();
            return result;
        }
        if (n == 0)
            break;
        consumed += static_cast<std::size_t>(n);
        const char* at = buffer.data();
        const char* const end = at + n;
        while (at < end && result.lines.size() < max_lines) {
            if (after_cr) {
                after_cr = false;
                if (*at == '\n') {
                    ++at;
                    continue;
                }
            }
            const char* stop = std::find_if(at, end, [](char c) { return c == '\r' || c == '\n'; });
            const std::size_t room = max_line_bytes - line.size();
            line.append(at, std::min(room, static_cast<std::size_t>(stop - at)));
            in_line = in_line || stop != at;
            if (stop == end)
                break;
            result.lines.push_back(std::move(line));
            line.clear();
            in_line = false;
            after_cr = *stop == '\r';
            at = stop + 1;
        }
    }
    // A last line without a line end runs to the end of the file, or to the bound.
    if (in_line && result.lines.size() < max_lines)
        result.lines.push_back(std::move(line));
    if (consumed >= bound) {
        char probe = 0;
        result.stopped_at_bound = file.read(&probe, 1) > 0;
    }
    return result;
}

namespace {

// The replacement is a new file of this process; where the process may (root saving over a
// user's file), it goes back to the old file's owner and group, else at least to its group.
void keep_owner(const QString& path, QSaveFile& replacement) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(file_system_name(path).constData(), &st) != 0)
        return;
    const int fd = replacement.handle();
    if (fd < 0 || ::fchown(fd, st.st_uid, st.st_gid) == 0)
        return;
    (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
#else
    (void)path;
    (void)replacement;
#endif
}

} // namespace

std::string make_folders(const QString& path) {
    std::error_code why;
    std::filesystem::create_directories(file_system_name(path).toStdString(), why);
    return why ? why.message() : std::string();
}

std::optional<std::string> file_identity(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(file_system_name(path).constData(), &st) != 0)
        return std::nullopt;
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
#else
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return canonical.toStdString();
#endif
}

bool is_folder(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    return ::stat(file_system_name(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
#else
    return QFileInfo(path).isDir();
#endif
}

std::optional<qint64> regular_file_size(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(file_system_name(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<qint64>(st.st_size);
#else
    const QFileInfo info(path);
    return info.isFile() ? std::optional<qint64>(info.size()) : std::nullopt;
#endif
}

namespace {

#ifdef Q_OS_UNIX
// QSaveFile can only name a file by UTF-8. A name that is not goes through a stand-in of ours
// in the same folder, reached by the folder's descriptor, which is written and replaced as any
// other; the stand-in is then renamed to the real name in one step, so that the old file is
// still replaced whole or not at all.
std::string write_through_stand_in(const QByteArray& name, const std::string& content) {
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : name.left(slash);
    const QByteArray base = name.mid(slash + 1);
    const int dir = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return std::strerror(errno);
    const QByteArray stand_in =
        QStringLiteral(".orvane-%1-%2.part")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
            .toUtf8();
    std::string why = write_file_replacing(
        QStringLiteral("/proc/self/fd/%1/").arg(dir) + QString::fromUtf8(stand_in), content);
    if (why.empty() && ::renameat(dir, stand_in.constData(), dir, base.constData()) != 0) {
        why = std::strerror(errno);
        ::unlinkat(dir, stand_in.constData(), 0);
    }
    ::close(dir);
    return why;
}
#endif

} // namespace

namespace {

#ifdef Q_OS_UNIX
// The whole of `content` into `fd`, and on the disk before any name shows it (or a crash could
// leave a named file of zeros). Empty, or the system's reason.
std::string write_all(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? std::strerror(errno) : std::string("the data could not be written");
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        return std::strerror(errno);
    return {};
}

// A file of the folder `dir` being written, without a name where the file system allows, else
// under a hidden stand-in name of its own.
struct Unnamed {
    int fd = -1;
    std::string stand_in; // empty: it has no name yet
    int error = 0;
};

Unnamed open_unnamed(int dir) {
    Unnamed u;
    u.fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (u.fd >= 0)
        return u;
    for (int i = 0; i < 100; ++i) {
        u.stand_in = QStringLiteral(".orvane-%1-%2.part")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                         .toStdString();
        u.fd = ::openat(dir, u.stand_in.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (u.fd >= 0 || errno != EEXIST)
            break;
    }
    if (u.fd < 0) {
        u.error = errno;
        u.stand_in.clear();
    }
    return u;
}

// Gives the file its `name` unless a file has it already (EEXIST): 0, or the errno.
int give_name(int dir, Unnamed& u, const std::string& name) {
    if (u.stand_in.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(u.fd);
        const int linked = ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW);
        return linked == 0 ? 0 : errno;
    }
    if (::renameat2(dir, u.stand_in.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) {
        u.stand_in.clear();
        return 0;
    }
    // A file system that cannot rename without replacing may still link, which never does.
    if (errno != EINVAL)
        return errno;
    if (::linkat(dir, u.stand_in.c_str(), dir, name.c_str(), 0) != 0)
        return errno;
    ::unlinkat(dir, u.stand_in.c_str(), 0);
    u.stand_in.clear();
    return 0;
}
#endif

} // namespace

NewFile write_new_file(const QString& folder, const std::function<std::string(int)>& name,
                       int attempts, const std::string& content) {
    NewFile result;
#ifdef Q_OS_UNIX
    const int dir = ::open(file_system_name(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        result.why = std::strerror(errno);
        return result;
    }
    Unnamed file = open_unnamed(dir);
    if (file.fd < 0) {
        result.why = std::strerror(file.error);
        ::close(dir);
        return result;
    }
    result.why = write_all(file.fd, content);
    for (int i = 0; result.why.empty() && i < attempts; ++i) {
        const int error = give_name(dir, file, name(i));
        if (error == 0) {
            result.taken = i;
            break;
        }
        if (error != EEXIST)
            result.why = std::strerror(error);
    }
    if (result.why.empty() && result.taken < 0)
        result.why = "every name it could have is taken";
    ::close(file.fd);
    if (!file.stand_in.empty())
        ::unlinkat(dir, file.stand_in.c_str(), 0);
    ::close(dir);
#else
    // Elsewhere a rename never replaces a file that is there.
    const QString stand_in = QDir(folder).filePath(
        QStringLiteral(".orvane-%1.part")
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    result.why = write_file_replacing(stand_in, content);
    for (int i = 0; result.why.empty() && i < attempts; ++i) {
        const QString target = QDir(folder).filePath(QString::fromStdString(name(i)));
        if (QFile::rename(stand_in, target)) {
            result.taken = i;
            break;
        }
        if (!QFileInfo::exists(target))
            result.why = "the file could not be given its name";
    }
    if (result.why.empty() && result.taken < 0)
        result.why = "every name it could have is taken";
    QFile::remove(stand_in);
#endif
    if (!result.why.empty())
        result.taken = -1;
    return result;
}

std::string why_folder_not_writable(const QString& path) {
#ifdef Q_OS_UNIX
    // access() tells a read-only file system from a missing permission, which the mode bits
    // cannot.
    if (::access(file_system_name(path).constData(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
#else
    return QFileInfo(path).isWritable() ? std::string() : std::string("Permission denied");
#endif
}

std::optional<std::string> missing_link_target(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray name = file_system_name(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode) ||
        ::stat(name.constData(), &st) == 0)
        return std::nullopt;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(name.constData(), target.data(), target.size());
    if (n < 0)
        return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    return target;
#else
    const QFileInfo info(path);
    if (!info.isSymLink() || info.exists())
        return std::nullopt;
    return info.symLinkTarget().toStdString();
#endif
}

std::string write_file_replacing(const QString& path, const std::string& content) {
    // The replace renames a new file over the old name: a named pipe or a device (as root even
    // /dev/null or a serial port) would be deleted and a regular file put in its place.
    if (const std::string why = not_regular_reason(path); !why.empty())
        return why;
#ifdef Q_OS_UNIX
    if (const QByteArray name = file_system_name(path); name != path.toUtf8())
        return write_through_stand_in(name, content);
#endif
    QSaveFile file(path);
    // Unbuffered: each write meets the disk at once, so a file that only half fits comes back
    // short from write() below, whose loop then brings out the system's reason; through Qt's
    // buffer the short write would surface in flush() as "Unknown error". Nothing is left in a
    // buffer for commit() either, which would flush it without looking at the outcome (Qt 6.4)
    // and put the cut file in place of the old.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString().toStdString();
    keep_owner(path, file);
    // On a full disk the first write comes back short with no error set, and a commit then
    // would keep the cut file; only writing the rest brings out the system's reason.
    const char* data = content.data();
    qint64 left = static_cast<qint64>(content.size());
    while (left > 0) {
        const qint64 n = file.write(data, left);
        if (n <= 0) {
            const std::string why = file.error() == QFileDevice::NoError
                                        ? std::string("the data could not be written")
                                        : file.errorString().toStdString();
            file.cancelWriting();
            return why;
        }
        data += n;
        left -= n;
    }
    if (!file.commit())
        return file.errorString().toStdString();
    return {};
}

} // namespace orvane
