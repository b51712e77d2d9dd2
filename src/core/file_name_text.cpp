#include "core/file_name_text.h"

#include <cstdint>

namespace orvane {

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when it is none: overlong
// forms, surrogates and values beyond U+10FFFF are as invalid as a lone continuation byte.
std::size_t utf8_sequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b = byte(0);
    if (b < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    std::uint32_t value = 0;
    if (b >= 0xc2 && b <= 0xdf) {
        length = 2, lowest = 0x80, value = b & 0x1fu;
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3, lowest = 0x800, value = b & 0x0fu;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4, lowest = 0x10000, value = b & 0x07u;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3fu);
    }
    if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return length;
}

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
        else if (const std::size_t n = utf8_sequence(name); n > 0)
            out.append(name.substr(0, used = n));
        else
            append_hex(out, b);
        name.remove_prefix(used);
    }
    return out;
}

} // namespace orvane
