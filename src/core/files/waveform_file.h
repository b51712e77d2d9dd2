#pragma once
// Reading a waveform file whole, with the reasons a file is refused: the window's Load and
// `orvane --render` read files the same way and say the same thing about the ones they refuse.

#include "core/files/waveform_lines.h"

#include <QString>

#include <optional>
#include <string>

namespace orvane {

struct WaveformRead {
    std::optional<WaveformSnapshot> snapshot;
    // Why there is none: "it ends after line 12, and a waveform file has 54 lines", or the
    // system's reason ("No such file or directory").
    std::string why;
};

WaveformRead read_waveform_file(const QString& path);

} // namespace orvane
