#pragma once
// orvane.txt, the one persisted setting: the port number, one line " n " CR LF.

#include <QString>

#include <optional>
#include <string>

namespace orvane {

inline const QString kSettingsFileName = QStringLiteral("orvane.txt");

struct SettingsRead {
    bool opened = false;
    std::string error; // why the file could not be read
    std::string line;  // the first line, without its line end
};

// Only the first line is read (at most a few kilobytes of it).
SettingsRead read_settings_file(const QString& path);

// The port number a settings line names: the number text rounded half to even; nothing when it
// is outside the 16-bit range.
std::optional<int> port_number_from_line(const std::string& line);

// " 3 " CR LF for port 3.
std::string settings_file_text(int port);

} // namespace orvane
