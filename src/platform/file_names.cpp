#include "platform/file_names.h"

#include <QDir>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace orvane {

namespace {

constexpr char16_t kFirstByteSurrogate = 0xdc80;

} // namespace

std::size_t utf8_sequence_length(std::string_view s) {
    if (s.empty())
        return 0;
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

QString name_from_file_system(std::string_view bytes) {
    QString name;
    while (!bytes.empty()) {
        std::size_t valid = 0;
        while (valid < bytes.size())
            if (const std::size_t n = utf8_sequence_length(bytes.substr(valid)); n > 0)
                valid += n;
            else
                break;
        name += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(valid));
        bytes.remove_prefix(valid);
        if (!bytes.empty()) {
            // Only bytes from 0x80 up are ever invalid.
            name += QChar(static_cast<char16_t>(kFirstByteSurrogate +
                                                static_cast<std::uint8_t>(bytes[0]) - 0x80));
            bytes.remove_prefix(1);
        }
    }
    return name;
}

QByteArray file_system_name(const QString& name) {
    QByteArray bytes;
    qsizetype run = 0; // where the text not yet converted starts
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // The low half of a pair is a character's; only a lone one stands for a byte.
        const bool lone = c >= kFirstByteSurrogate && c <= kFirstByteSurrogate + 0x7f &&
                          (i == 0 || !name[i - 1].isHighSurrogate());
        if (!lone)
            continue;
        bytes += QStringView(name).sliced(run, i - run).toUtf8();
        bytes += static_cast<char>(c - kFirstByteSurrogate + 0x80);
        run = i + 1;
    }
    return bytes + QStringView(name).sliced(run).toUtf8();
}

QString absolute_name(const QString& name) {
    if (name.startsWith(u'/'))
        return QDir::cleanPath(name);
    std::error_code why;
    const std::string here = std::filesystem::current_path(why).native();
    return QDir::cleanPath(name_from_file_system(here) + u'/' + name);
}

} // namespace orvane
