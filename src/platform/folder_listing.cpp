#include "platform/folder_listing.h"

#include "platform/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace orvane {

namespace {

bool is_waveform_name(std::string_view name) {
    if (name.size() <= 4 || name.front() == '.')
        return false;
    const std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && (end[1] | 0x20) == 't' && (end[2] | 0x20) == 'x' &&
           (end[3] | 0x20) == 't';
}

} // namespace

FolderListing FolderListing::of(const QString& folder) {
    namespace fs = std::filesystem;
    FolderListing listing;
    const fs::path path(file_system_name(folder).toStdString());
    // Twice through the folder: once to size the buffer, so that the names are not held twice
    // while it grows.
    std::size_t count = 0, bytes = 0;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        ++count;
        bytes += it->path().filename().native().size();
    }
    listing.bytes_.reserve(bytes);
    listing.names_.reserve(count);
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().native();
        std::error_code type_ec;
        if (!is_waveform_name(name) || !it->is_regular_file(type_ec))
            continue;
        listing.names_.push_back({listing.bytes_.size(), name.size()});
        listing.bytes_ += name;
    }
    if (ec) {
        listing.why = ec.message();
        listing.bytes_.clear();
        listing.names_.clear();
        return listing;
    }
    std::sort(listing.names_.begin(), listing.names_.end(), [&listing](Span a, Span b) {
        const std::string_view all(listing.bytes_);
        return all.substr(a.start, a.length) < all.substr(b.start, b.length);
    });
    return listing;
}

NameList::NameList(const QString& path, bool nul_separated)
    : separator_(nul_separated ? '\0' : '\n') {
    if (path == QLatin1String("-")) {
        file_ = stdin;
        return;
    }
    file_ = std::fopen(file_system_name(path).constData(), "rb");
    if (!file_)
        why_ = std::strerror(errno);
    owned_ = file_ != nullptr;
}

NameList::~NameList() {
    if (owned_)
        std::fclose(file_);
    std::free(line_);
}

std::optional<std::string> NameList::next() {
    if (!file_ || !why_.empty())
        return std::nullopt;
    for (;;) {
        errno = 0;
        const ssize_t n = ::getdelim(&line_, &capacity_, separator_, file_);
        if (n < 0) {
            if (std::ferror(file_))
                why_ = std::strerror(errno != 0 ? errno : EIO);
            return std::nullopt;
        }
        std::size_t length = static_cast<std::size_t>(n);
        if (length > 0 && line_[length - 1] == static_cast<char>(separator_))
            --length;
        if (length > 0)
            return std::string(line_, length);
    }
}

} // namespace orvane
