#pragma once
// ZIP archives made in memory (libzip), so that they reach the disk through the same
// replace-whole-or-not-at-all as every other file Orvane writes.

#include <ctime>
#include <string>
#include <vector>

namespace orvane {

struct ZipMember {
    std::string name;
    std::string bytes;
};

struct ZipBytes {
    std::string bytes; // the whole archive; empty when it could not be made
    std::string why;   // empty on success, else libzip's reason
};

// The members deflated, in the order given, each stamped with `modified` (local time, as ZIP
// keeps it), so that the same members and time give the same bytes.
ZipBytes zip_archive(const std::vector<ZipMember>& members, std::time_t modified);

} // namespace orvane
