// The settings-file reader on any bytes as orvane.txt: the first line comes back as it stands,
// cut at its line end and at the length limit, and names a port only when its number fits.

#include "core/files/settings_file.h"
#include "fuzz_support.h"
#include "platform/number_text.h"
#include "platform/port_names.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// A settings line is a handful of characters; the reader keeps at most this much of one.
constexpr size_t kLineLimit = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString path = orvane::fuzz::work_path("orvane.txt");
    orvane::fuzz::put_file(path, bytes);

    const orvane::SettingsRead read = orvane::read_settings_file(path);
    ORVANE_FUZZ_CHECK(read.opened && read.error.empty(), "not read: %s", read.error.c_str());
    const std::string first = bytes.substr(0, bytes.find_first_of("\r\n"));
    const std::string want = first.substr(0, kLineLimit);
    ORVANE_FUZZ_CHECK(read.line == want, "line of %zu bytes instead of %zu", read.line.size(),
                      want.size());

    const std::optional<int> port = orvane::port_number_from_line(read.line);
    const double rounded = std::nearbyint(orvane::read_number(read.line));
    const bool fits = rounded >= -32768 && rounded <= 32767;
    ORVANE_FUZZ_CHECK(port.has_value() == fits, "%g %s", rounded, port ? "taken" : "refused");
    if (port)
        ORVANE_FUZZ_CHECK(*port == rounded, "port %d from %g", *port, rounded);

    // What the port dialog writes for that port reads back as the same port.
    if (port && orvane::is_port_number(*port)) {
        orvane::fuzz::put_file(path, orvane::settings_file_text(*port));
        const orvane::SettingsRead again = orvane::read_settings_file(path);
        ORVANE_FUZZ_CHECK(orvane::port_number_from_line(again.line) == port, "port %d not kept",
                          *port);
    }
    return 0;
}
