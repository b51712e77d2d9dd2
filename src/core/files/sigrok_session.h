#pragma once
// The shown frame as a sigrok session (.sr), which PulseView and sigrok-cli open directly.

#include "core/frame/frame_samples.h"
#include "platform/zip_archive.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

namespace orvane {

// One sample per Tbase_scale seconds, as a whole number of hertz (a session holds no other);
// nothing when the time base gives no rate a session can hold (zero, negative, not a number,
// below 1 Hz or absurdly high, as only a hand-edited waveform file has it).
std::optional<std::uint64_t> session_samplerate(float Tbase_scale);

// The members of the archive: "version", "metadata" (two analog channels CH1 and CH2 at the
// rate above) and "analog-1-1-1", "analog-1-2-1", each the channel's drawn samples in volts as
// float32 little-endian. Nothing when there is no sample rate.
std::optional<std::vector<ZipMember>> sigrok_session_members(const FrameSamples& frame);

// The whole .sr file; `why` says what went wrong when `bytes` is empty. `written` stamps the
// members, so a frame written at the same moment gives the same bytes.
ZipBytes sigrok_session(const FrameSamples& frame, std::time_t written);

} // namespace orvane
