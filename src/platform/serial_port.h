#pragma once
// The serial port control of the form. The logic talks to the instrument only through this
// interface, so tests can put a fake or a pseudo-terminal behind it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orvane {

// Outcome of a port operation that can fail; `reason` says why in the system's own words.
struct PortStatus {
    bool ok = true;
    std::string reason;
    explicit operator bool() const { return ok; }
    static PortStatus failure(std::string why) { return {false, std::move(why)}; }
};

class MSComm {
  public:
    virtual ~MSComm() = default;

    // Fails for a number the platform does not accept as a port; the old number stays.
    virtual PortStatus setCommPort(int n) = 0;
    virtual int CommPort() const = 0;
    virtual PortStatus setPortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;
    // Opens the port again after its device went away, if the same port is back: the port
    // number's device as it is named now. A failure with an empty reason means it is not back
    // yet; any other failure is why the device that is back will not open.
    virtual PortStatus reopen() { return setPortOpen(true); }
    virtual void setInputLen(int n) = 0;
    // Sends at once; dropped when the port is not open (a vanished device included).
    virtual void Output(std::string_view s) = 0;
    // Everything received and not yet read; empty when nothing came or the port is not open.
    virtual std::string Input() = 0;

    // The device that the current port number opens, for tooltips and messages.
    virtual std::string DeviceName() const = 0;

    // Called once when an open device goes away (adapter pulled, pty closed).
    std::function<void(const std::string& reason)> on_lost;
};

// The real port over QSerialPort, 115200 bit/s 8N1, no flow control, DTR and RTS asserted.
std::unique_ptr<MSComm> make_serial_port();

} // namespace orvane
