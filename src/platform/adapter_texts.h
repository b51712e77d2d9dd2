#pragma once
// What the port dialog says about the serial adapters found and the devices behind each number,
// and how it tells a user whose account may not open a device to fix that.

#include "platform/serial_devices.h"

#include <string>
#include <vector>

namespace orvane {

// "/dev/ttyUSB0, FT232R USB UART, FTDI, serial A1B2C3, USB 0403:6001, by-id usb-FTDI_...":
// only what is known.
std::string adapter_summary(const SerialDevice& d);

// The status line when nothing is more urgent: "Found: <adapter>; <adapter>", or that none is.
std::string found_adapters_text(const std::vector<SerialDevice>& devices);

// The tooltip of port n: the device it opens, whether that is present, and the adapter it is.
// `adapter` is null when the device is none of the adapters found.
std::string port_tip_text(int n, const std::string& device, bool present,
                          const SerialDevice* adapter);

// The adapter among `devices` that `device` is (compared by canonical path), or null.
const SerialDevice* adapter_for(const std::vector<SerialDevice>& devices,
                                const std::string& canonical);

// The menu entry that links port n to an adapter.
std::string link_action_text(int n, const SerialDevice& d);

// How to get access to a device the account may not open, on Debian. `group` owns the device
// and `group_may_open` says whether its mode lets that group read and write it; `in_group` is
// membership as the user database has it, `in_session` as this process has it (a membership
// added since the login counts only after logging in again).
struct DeviceAccess {
    std::string device;
    std::string group;
    bool group_may_open = false;
    std::string user;
    bool in_group = false;
    bool in_session = false;
};
std::string access_advice(const DeviceAccess& a);

} // namespace orvane
