#include "platform/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

void append_line(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

ReadLines read_lines(const QString& path, std::size_t max_lines, std::size_t max_line_bytes) {
    ReadLines result;
    const QFileInfo info(path);
    if (info.isDir()) {
        result.error = "Is a directory";
        return result;
    }
    // A FIFO would wait for a writer and /dev/zero never ends a line: either hangs the window.
    if (info.exists() && !info.isFile()) {
        result.error = "Not a regular file";
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString().toStdString();
        return result;
    }
    std::string line;
    bool in_line = false;  // characters (or a line end) seen for the current line
    bool after_cr = false; // the last byte was a CR: a following LF belongs to it
    char buffer[64 * 1024];
    while (result.lines.size() < max_lines) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            result.error = file.errorString().toStdString();
            return result;
        }
        if (n == 0)
            break;
        for (qint64 i = 0; i < n && result.lines.size() < max_lines; ++i) {
            const char c = buffer[i];
            if (after_cr) {
                after_cr = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                result.lines.push_back(std::move(line));
                line.clear();
                in_line = false;
                after_cr = c == '\r';
                continue;
            }
            in_line = true;
            if (line.size() < max_line_bytes)
                line.push_back(c);
        }
    }
    // A last line without a line end runs to the end of the file.
    if (in_line && result.lines.size() < max_lines)
        result.lines.push_back(std::move(line));
    return result;
}

std::string write_file_replacing(const QString& path, const std::string& content) {
    if (QFileInfo(path).isDir())
        return "Is a directory";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString().toStdString();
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
    // A file smaller than Qt's write buffer meets the disk only here. commit() would flush it
    // itself but not look at the outcome (Qt 6.4), and put the cut file in place of the old.
    if (!file.flush()) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString().toStdString();
    return {};
}

} // namespace orvane
