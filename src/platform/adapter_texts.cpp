#include "platform/adapter_texts.h"

#include <cstdio>

namespace orvane {

namespace {

std::string hex4(uint16_t v) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(v));
    return buf;
}

std::string file_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string adapter_summary(const SerialDevice& d) {
    std::string s = d.device;
    const auto add = [&s](const std::string& part) {
        if (!part.empty())
            s += ", " + part;
    };
    add(d.description);
    add(d.manufacturer == d.description ? std::string() : d.manufacturer);
    add(d.serial_number.empty() ? std::string() : "serial " + d.serial_number);
    if (d.vendor_id && d.product_id)
        add("USB " + hex4(*d.vendor_id) + ":" + hex4(*d.product_id));
    add(d.by_id.empty() ? std::string() : "by-id " + file_name(d.by_id));
    return s;
}

std::string found_adapters_text(const std::vector<SerialDevice>& devices) {
    std::string s;
    for (const SerialDevice& d : devices) {
        if (!d.is_adapter())
            continue;
        s += (s.empty() ? "Found: " : "; ") + adapter_summary(d);
    }
    return s.empty() ? "No USB-serial adapter found" : s;
}

const SerialDevice* adapter_for(const std::vector<SerialDevice>& devices,
                                const std::string& canonical) {
    for (const SerialDevice& d : devices)
        if (d.is_adapter() && d.device == canonical)
            return &d;
    return nullptr;
}

std::string port_tip_text(int n, const std::string& device, bool present,
                          const SerialDevice* adapter) {
    std::string s = "Port " + std::to_string(n) + " opens " + device;
    if (!present)
        return s + " (not present)";
    s += " (present)";
    if (adapter)
        s += "\n" + adapter_summary(*adapter);
    return s;
}

std::string link_action_text(int n, const SerialDevice& d) {
    std::string s = "Port " + std::to_string(n) + ": " + d.device;
    if (!d.description.empty())
        s += " (" + d.description + ")";
    return s;
}

std::string access_advice(const DeviceAccess& a) {
    if (!a.group_may_open || a.group.empty())
        return "only the owner of " + a.device + " may open it; a udev rule can give it to a " +
               "group such as dialout";
    if (a.in_group && !a.in_session)
        return a.user + " was added to the group " + a.group + " after this login: log out " +
               "and in again";
    if (a.in_group)
        return a.device + " belongs to the group " + a.group + ", of which " + a.user +
               " is a member, yet it may not be opened";
    return a.device + " belongs to the group " + a.group + ": sudo adduser " + a.user + " " +
           a.group + ", then log out and in again";
}

} // namespace orvane
