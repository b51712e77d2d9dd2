// The control port's parser on any bytes as one line: every command becomes a request or a
// known error, the requests stay within what the front panel and the trigger offer, and case
// never matters.

#include "core/analysis/measurements.h"
#include "core/frame/trigger.h"
#include "core/remote/scpi_parser.h"
#include "fuzz_support.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The input that broke it is the one libFuzzer keeps.
#define FUZZ_CHECK(cond) ORVANE_FUZZ_CHECK(cond, "%s", "on the kept input")

namespace {

using orvane::ScpiId;

std::string upper_case(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void check_request(const orvane::ScpiRequest& r) {
    FUZZ_CHECK(r.channel >= 0 && r.channel <= 2);
    FUZZ_CHECK(std::isfinite(r.number));
    if (r.query)
        return;
    switch (r.id) {
    case ScpiId::ChannelScale:
        FUZZ_CHECK(r.channel >= 1);
        FUZZ_CHECK(std::fabs(orvane::vdiv_volts(r.choice) - r.number) <= 1e-9 * r.number);
        break;
    case ScpiId::TimebaseScale:
        FUZZ_CHECK(std::fabs(orvane::tbase_seconds(r.choice) - r.number) <= 1e-9 * r.number);
        break;
    case ScpiId::ChannelCoupling:
    case ScpiId::DisplayMode:
        FUZZ_CHECK(r.choice >= 0 && r.choice < 3);
        break;
    case ScpiId::WaveformSource:
        FUZZ_CHECK(r.channel >= 1);
        break;
    case ScpiId::FrameWait:
        FUZZ_CHECK(r.number >= 0 && r.number <= 3600);
        break;
    case ScpiId::Stream:
    case ScpiId::Record:
    case ScpiId::Log:
    case ScpiId::TriggerSlope:
        FUZZ_CHECK(r.choice == 0 || r.choice == 1);
        break;
    case ScpiId::TriggerMode:
        FUZZ_CHECK(r.choice >= 0 && r.choice < 4);
        break;
    case ScpiId::TriggerSource:
        FUZZ_CHECK(r.channel >= 1);
        break;
    case ScpiId::TriggerPosition:
        FUZZ_CHECK(r.number >= 0 && r.number <= 100);
        break;
    case ScpiId::TriggerHysteresis:
        FUZZ_CHECK(r.number >= 0 && r.number <= orvane::kMostHysteresisDivisions);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<orvane::ScpiItem> items = orvane::parse_scpi_line(line);
    std::size_t separators = 0;
    for (char c : line)
        separators += c == ';';
    FUZZ_CHECK(items.size() <= separators + 1);
    orvane::ScpiErrorQueue queue;
    for (const orvane::ScpiItem& item : items) {
        FUZZ_CHECK(item.request.has_value() == (item.error == 0));
        if (item.request) {
            check_request(*item.request);
            if (item.request->id == ScpiId::Measure)
                FUZZ_CHECK(item.request->choice >= 0 &&
                           static_cast<std::size_t>(item.request->choice) <
                               orvane::kMeasurementFields.size());
        } else {
            FUZZ_CHECK(!orvane::scpi_error_text(item.error).empty());
            queue.push(item.error);
        }
    }
    FUZZ_CHECK(queue.size() <= orvane::ScpiErrorQueue::kCapacity);
    // The same line in capitals means the same.
    const std::vector<orvane::ScpiItem> shouted = orvane::parse_scpi_line(upper_case(line));
    FUZZ_CHECK(shouted.size() == items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        FUZZ_CHECK(shouted[i].error == items[i].error);
        if (items[i].request) {
            FUZZ_CHECK(shouted[i].request->id == items[i].request->id);
            FUZZ_CHECK(shouted[i].request->channel == items[i].request->channel);
            FUZZ_CHECK(shouted[i].request->choice == items[i].request->choice);
            FUZZ_CHECK(shouted[i].request->number == items[i].request->number);
            // A string is the line's own bytes, so in capitals it is the same string shouted.
            FUZZ_CHECK(shouted[i].request->text == upper_case(items[i].request->text));
            FUZZ_CHECK(items[i].request->text.size() <= line.size());
        }
    }
    return 0;
}
