#pragma once
// File names as the system has them. A Linux file name is bytes, not text: a name made on a
// Latin-1 system or by a script need not be UTF-8, and Qt's conversion would turn each byte
// that is not into U+FFFD, naming another file. Such a byte travels inside a QString as one
// lone low surrogate (U+DC80 to U+DCFF), which no UTF-8 text can hold, and becomes the byte
// again on its way to the system.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

namespace orvane {

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when it is none: overlong
// forms, surrogates and values beyond U+10FFFF are as invalid as a lone continuation byte.
std::size_t utf8_sequence_length(std::string_view s);

// `bytes` as text: UTF-8 where it is, each other byte as its surrogate.
QString name_from_file_system(std::string_view bytes);

// The bytes that `name` stands for: the inverse of name_from_file_system, and plain UTF-8 for
// any other text.
QByteArray file_system_name(const QString& name);

// `name` made absolute against the working folder and cleaned of "." and "..", by text alone:
// QFileInfo would turn a byte that is not UTF-8 into U+FFFD on the way.
QString absolute_name(const QString& name);

} // namespace orvane
