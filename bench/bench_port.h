#pragma once
// The instrument as a port that always holds a reply ready, for the benchmarks: the program's
// own cycle runs over it as fast as the machine allows.

#include "platform/serial_port.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::bench {

class BenchPort final : public MSComm {
  public:
    PortStatus setCommPort(int n) override {
        port_ = n;
        return {};
    }
    int CommPort() const override { return port_; }
    PortStatus setPortOpen(bool open) override {
        open_ = open;
        return {};
    }
    bool PortOpen() const override { return open_; }
    void setInputLen(int) override {}
    void Output(std::string_view s) override { sent += s.size(); }
    // A copy every time, as the real port copies what it takes out of its buffer; or a new
    // reply each read when `next_reply` is set.
    std::string Input() override {
        if (!open_)
            return {};
        return next_reply ? next_reply() : reply;
    }
    std::string DeviceName() const override { return "bench"; }

    std::string reply;
    std::function<std::string()> next_reply;
    std::size_t sent = 0;

  private:
    int port_ = 1;
    bool open_ = false;
};

} // namespace orvane::bench
