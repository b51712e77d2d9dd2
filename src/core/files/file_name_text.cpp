#include "core/files/file_name_text.h"

#include "platform/file_names.h"

#include <cstdint>

namespace orvane {

namespace {

void append_hex(std::string& out, std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
}

} // namespace

std::string line_safe_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    while (!name.empty()) {
        const auto b = static_cast<std::uint8_t>(name[0]);
        std::size_t used = 1;
        if (b == '\\')
            out += "\\\\";
        else if (b == '\n')
            out += "\\n";
        else if (b == '\r')
            out += "\\r";
        else if (b == '\t')
            out += "\\t";
        else if (b < 0x20 || b == 0x7f)
            append_hex(out, b);
        else if (const std::size_t n = utf8_sequence_length(name); n > 0)
            out.append(name.substr(0, used = n));
        else
            append_hex(out, b);
        name.remove_prefix(used);
    }
    return out;
}

} // namespace orvane
