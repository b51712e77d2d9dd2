#pragma once
// The waveform files of a folder and the names of a list, read the way a batch of any size
// needs them: a folder of a day's recording holds some 86,400 names, more than a command line
// takes, and a list may come down a pipe without end.

#include <QString>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The names of the regular files (or links to them) in a folder that end in ".txt" in any
// case and do not start with a dot, in byte order, which is the order of time for the names a
// recording gives. The names sit end to end in one buffer: a hundred thousand of them cost
// little more than their bytes.
class FolderListing {
  public:
    // Empty when the folder was read; otherwise the system's reason.
    std::string why;

    std::size_t size() const { return names_.size(); }
    std::string_view name(std::size_t i) const {
        return std::string_view(bytes_).substr(names_[i].start, names_[i].length);
    }

    static FolderListing of(const QString& folder);

  private:
    struct Span {
        std::size_t start, length;
    };
    std::string bytes_;
    std::vector<Span> names_;
};

// The names of a list file, or of standard input for "-", each ended by a newline (or, with
// `nul_separated`, a NUL byte, for names that hold newlines). Empty entries are skipped; a
// carriage return is part of the name, as it is to the system. Read as they are asked for, so
// that a list fed from a pipe is worked through as it comes.
class NameList {
  public:
    NameList(const QString& path, bool nul_separated);
    ~NameList();
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    // Why the list could not be opened or read on; empty while all is well.
    const std::string& why() const { return why_; }
    // The next name, or nothing at the end of the list or on an error (why() tells).
    std::optional<std::string> next();

  private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    int separator_;
    std::string why_;
    char* line_ = nullptr;
    std::size_t capacity_ = 0;
};

} // namespace orvane
