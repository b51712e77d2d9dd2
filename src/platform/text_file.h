#pragma once
// Sequential text files as the settings and waveform files use them: lines ended by CR LF when
// written; a CR LF, a lone CR or a lone LF ends a line when read.

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Appends `line` and CR LF to `out`.
void append_line(std::string& out, std::string_view line);

struct ReadLines {
    std::vector<std::string> lines;
    // Empty when the file was read; otherwise the system's reason ("No such file or directory").
    std::string error;
    // Reading stopped at the byte bound below with more of the file left: the file is larger
    // than any file of its kind.
    bool stopped_at_bound = false;
};

// The most bytes that `max_lines` lines of at most `max_line_bytes` each, with CR LF, take.
constexpr std::size_t line_bytes_bound(std::size_t max_lines, std::size_t max_line_bytes) {
    return max_lines * (max_line_bytes + 2);
}

// Reads at most `max_lines` lines of the file at `path`. A line longer than `max_line_bytes` is
// cut there (the rest of it is skipped), so a hostile file cannot take all memory. Reading
// stops after `max_lines` lines or after line_bytes_bound() bytes, whichever comes first, so a
// huge, sparse or growing file costs no more time than its head; the last line read may then
// be cut.
ReadLines read_lines(const QString& path, std::size_t max_lines, std::size_t max_line_bytes);

// Writes `content` to `path` so that the old file is replaced whole or not at all: the text
// goes to a temporary file in the same folder, which then replaces the target in one rename.
// Returns an empty string on success, else the system's reason.
std::string write_file_replacing(const QString& path, const std::string& content);

// Writes `content` as a new file of `folder`, under the first of name(0), name(1), ... up to
// name(attempts - 1) that no file has. The name is taken in the same step that puts the whole
// file there, so another writer beside this one can neither get the same name nor see a part of
// the file, and no file is ever replaced. `taken` is the number of the name used; `why` is
// empty on success, else the system's reason, and nothing is left in the folder.
struct NewFile {
    int taken = -1;
    std::string why;
};
NewFile write_new_file(const QString& folder, const std::function<std::string(int)>& name,
                       int attempts, const std::string& content);

// Why the folder `path` may not be written into by this process ("Read-only file system",
// "Permission denied"); empty when it may.
std::string why_folder_not_writable(const QString& path);
// Where `path` leads when it is a symbolic link to nothing, as the link holds it; otherwise none.
std::optional<std::string> missing_link_target(const QString& path);

// Whether `path` is a folder (or a link to one).
bool is_folder(const QString& path);

// The size of `path` when it is a regular file (or a link to one), else nothing.
std::optional<qint64> regular_file_size(const QString& path);

// Makes the folder `path` and the folders above it that are missing. Returns an empty string
// when it is there afterwards, else the system's reason ("Not a directory").
std::string make_folders(const QString& path);

// One text for each existing file, the same whatever name reaches it (a link, a hard link,
// another path to it), so that many names are told apart by looking at each once; nothing when
// there is no such file.
std::optional<std::string> file_identity(const QString& path);

} // namespace orvane
