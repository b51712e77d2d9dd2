#include "core/files/settings_file.h"

#include "platform/number_text.h"
#include "platform/text_file.h"

namespace orvane {

namespace {
// A settings line is a handful of characters; anything longer is not one.
constexpr std::size_t kMaxSettingsLine = 4096;
} // namespace

SettingsRead read_settings_file(const QString& path) {
    ReadLines read = read_lines(path, 1, kMaxSettingsLine);
    SettingsRead result;
    if (!read.error.empty()) {
        result.error = read.error;
        return result;
    }
    result.opened = true;
    if (!read.lines.empty())
        result.line = std::move(read.lines.front());
    return result;
}

std::optional<int> port_number_from_line(const std::string& line) {
    const std::optional<int16_t> n = to_int16(read_number(line));
    if (!n)
        return std::nullopt;
    return *n;
}

std::string settings_file_text(int port) {
    std::string text;
    append_line(text, number_text(port));
    return text;
}

} // namespace orvane
