#include "core/files/waveform_file.h"

#include "platform/text_file.h"

#include <QFileInfo>

namespace orvane {

namespace {

// A frame is 4096 characters and only those are ever decoded; a longer line is kept up to this
// size so that saving a loaded file gives it back unchanged, while a file without line ends
// costs no more memory than this per line.
constexpr std::size_t kMaxWaveformLineBytes = 1 << 20;

} // namespace

WaveformRead read_waveform_file(const QString& path) {
    // A file larger than any waveform file is refused before reading (a sparse gigabyte costs
    // nothing to make), and reading stops at that size too, so a file that another program
    // keeps growing cannot hold the reader either.
    constexpr std::size_t kBound = line_bytes_bound(kWaveformLineCount, kMaxWaveformLineBytes);
    const std::optional<qint64> size = regular_file_size(path);
    const bool too_large = size && static_cast<std::size_t>(*size) > kBound;
    const ReadLines read =
        too_large ? ReadLines{} : read_lines(path, kWaveformLineCount, kMaxWaveformLineBytes);
    WaveformRead r;
    if (too_large || read.stopped_at_bound)
        r.why = "it is larger than a waveform file can be (" + std::to_string(kBound) +
                " bytes at most)";
    else if (!read.error.empty())
        r.why = read.error;
    else if (read.lines.size() < kWaveformLineCount)
        r.why = "it ends after line " + std::to_string(read.lines.size()) +
                ", and a waveform file has " + std::to_string(kWaveformLineCount) + " lines";
    else
        r.snapshot = waveform_from_lines(read.lines);
    return r;
}

} // namespace orvane
