#pragma once
// The serial devices present on this machine: what Qt knows of each (description, manufacturer,
// serial number, USB ids), and its stable name in /dev/serial/by-id, which survives re-plugging.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct SerialDevice {
    std::string device; // /dev/ttyUSB0
    std::string description;
    std::string manufacturer;
    std::string serial_number;
    std::optional<uint16_t> vendor_id;
    std::optional<uint16_t> product_id;
    std::string by_id; // /dev/serial/by-id/usb-..., or empty

    // A plugged-in adapter rather than a plain UART the board may or may not have: only
    // adapters say what they are.
    bool is_adapter() const {
        return vendor_id.has_value() || !by_id.empty() || !description.empty();
    }
};

constexpr const char* kByIdFolder = "/dev/serial/by-id";

// The links in `folder` by the device they point to (its canonical path): Qt does not give
// these names, so the folder is read.
std::map<std::string, std::string> by_id_links(const std::string& folder = kByIdFolder);

// Every serial device QSerialPortInfo lists, with its by-id name where it has one.
std::vector<SerialDevice> list_serial_devices(const std::string& by_id_folder = kByIdFolder);

// Lists the devices; tests put a fake enumeration here.
using SerialDeviceLister = std::function<std::vector<SerialDevice>()>;

// The device a path ends at after its links, or the path itself when it does not exist.
std::string canonical_device(const std::string& path);

} // namespace orvane
