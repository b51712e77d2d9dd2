#pragma once
// A serial port in memory: records every byte the program sends, hands out queued replies, and
// fails to open on demand.

#include "platform/port_names.h"
#include "platform/serial_port.h"

#include <map>
#include <string>

namespace orvane::testing {

class FakePort final : public MSComm {
  public:
    PortStatus setCommPort(int n) override {
        if (!is_port_number(n))
            return PortStatus::failure("port number " + std::to_string(n) +
                                       " is not between 1 and 255");
        comm_port = n;
        return {};
    }
    int CommPort() const override { return comm_port; }
    PortStatus setPortOpen(bool open) override {
        // Qt reports a device that hung up unnoticed while it is being closed.
        if (!open && is_open && loss_on_close) {
            is_open = false;
            if (on_lost)
                on_lost("the device went away");
        }
        if (open) {
            if (auto it = open_failures.find(comm_port); it != open_failures.end())
                return PortStatus::failure(it->second);
            ++opens;
        }
        is_open = open;
        return {};
    }
    bool PortOpen() const override { return is_open; }
    void setInputLen(int n) override { input_len = n; }
    void Output(std::string_view s) override {
        if (!is_open)
            return;
        sent.append(s);
        sent_to[comm_port].append(s);
        if (s == "S")
            received += answer;
    }
    std::string Input() override {
        if (!is_open)
            return {};
        std::string out;
        out.swap(received);
        return out;
    }
    std::string DeviceName() const override { return "/dev/fake" + std::to_string(comm_port); }

    // The device goes away as an unplugged adapter does.
    void vanish(const std::string& reason = "the device went away") {
        is_open = false;
        if (on_lost)
            on_lost(reason);
    }

    int comm_port = 1;
    bool is_open = false;
    int input_len = -1;
    int opens = 0;
    bool loss_on_close = false;
    std::string sent;                         // every byte written while open, in order
    std::map<int, std::string> sent_to;       // the same, by port number
    std::string received;                     // what the next Input() returns
    std::string answer;                       // added to it by every frame request
    std::map<int, std::string> open_failures; // port number -> reason its opening fails
};

} // namespace orvane::testing
