#pragma once
// What the readers of stop conditions and of limits share: both take measurement names a user
// typed, one condition a line, and must read them alike.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Without the blanks and tabs around it.
std::string_view trimmed(std::string_view s);
// Names are ASCII: lowered without the locale's rules, under which a Turkish 'I' is no 'i'.
std::string ascii_lower(std::string_view s);
// "vpp, max, ..., clipped": every measurement's name, for a message that refuses one.
std::string measurement_names_text();
// Hands `read` each line of `lines` that holds more than blanks, trimmed (a CR before its LF
// left out). The first line `read` refuses, giving its reason, ends it: "Line N, text: reason".
// Empty when every line was read.
std::string
read_each_line(std::string_view lines,
               const std::function<std::optional<std::string>(std::string_view line)>& read);

} // namespace orvane
