#pragma once
// How a port number names a device on this platform.

#include <string>

namespace orvane {

constexpr int kFirstPortNumber = 1;
constexpr int kLastPortNumber = 255;

inline bool is_port_number(int n) {
    return n >= kFirstPortNumber && n <= kLastPortNumber;
}

// The program's own settings folder: $XDG_CONFIG_HOME/orvane, by default ~/.config/orvane.
std::string config_folder();

// The folder of port links: $XDG_CONFIG_HOME/orvane/ports, by default ~/.config/orvane/ports.
std::string port_links_folder();

// The link that names port n's device, whether it exists or not: com<n> in `links_folder`.
std::string port_link_path(int n, const std::string& links_folder);
inline std::string port_link_path(int n) {
    return port_link_path(n, port_links_folder());
}

// On Windows "COMn"; elsewhere the target of the link com<n> in `links_folder`, else
// /dev/ttyS<n-1>.
std::string device_for_port(int n, const std::string& links_folder);
inline std::string device_for_port(int n) {
    return device_for_port(n, port_links_folder());
}

// What com<n> in `links_folder` is when it is there but is no link ("a folder", "a regular
// file"): it is not followed, and port n opens /dev/ttyS<n-1> as without it. Empty when it is a
// link or is not there.
std::string ignored_port_entry(int n, const std::string& links_folder);
inline std::string ignored_port_entry(int n) {
    return ignored_port_entry(n, port_links_folder());
}

// Makes port n open `target` from now on: the link com<n> in `links_folder` (created when
// missing), replacing an older link in one step. Returns why it could not, or nothing. A file
// there that is not a link is left alone.
std::string link_port(int n, const std::string& target, const std::string& links_folder);

} // namespace orvane
