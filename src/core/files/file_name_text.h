#pragma once
// File names in output read one record a line: by scripts that split standard output at line
// ends, and by people in a terminal. A name is bytes; shown as they are it could end a line or
// be no text at all.

#include <string>
#include <string_view>

namespace orvane {

// `name` as it is when it is printable UTF-8 without a backslash; otherwise each control
// character as \n, \r, \t or \xHH, a byte that is no part of valid UTF-8 as \xHH (lower-case
// hex), and a backslash as \\, so that the name stays on its line and can be told back.
std::string line_safe_name(std::string_view name);

} // namespace orvane
