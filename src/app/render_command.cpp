#include "app/render_command.h"

#include "app/render_inputs.h"
#include "app/render_log.h"
#include "core/files/frame_log.h"

#include "core/analysis/frame_mask.h"
#include "core/analysis/measurement_limits.h"
#include "core/analysis/measurement_statistics.h"
#include "core/analysis/measurement_table.h"
#include "core/analysis/measurements.h"
#include "core/analysis/statistics_table.h"
#include "core/files/file_name_text.h"
#include "core/files/sample_export.h"
#include "core/files/sigrok_session.h"
#include "core/files/waveform_file.h"
#include "core/frame/frame_samples.h"
#include "drawing/mask_drawing.h"
#include "drawing/overlay_drawing.h"
#include "drawing/screen_renderer.h"
#include "drawing/waveform_screen.h"
#include "platform/file_names.h"
#include "platform/process_memory.h"
#include "platform/screen.h"
#include "platform/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <map>
#include <optional>

namespace orvane {

namespace {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;
constexpr int kOutsideLimits = 3;

// One input and a name that is not a folder: that name. Otherwise the folder, with the
// input's name and the suffix.
QString output_path(const QString& asked, const QString& input, const QString& suffix,
                    bool into_folder) {
    if (!into_folder)
        return asked;
    return QDir(asked).filePath(QFileInfo(input).completeBaseName() + u'.' + suffix);
}

// A name as a line of output may hold it.
std::string shown(const QString& name) {
    return line_safe_name(file_system_name(name).toStdString());
}

// What the command writes for each input: the name or folder asked for, and the suffix.
struct Output {
    QString asked;
    QString suffix;
    bool folder;

    QString path(const QString& input) const { return output_path(asked, input, suffix, folder); }
};

// Both channels of one file measured, and the math trace where one is drawn.
MeasurementRow measured_row(const QString& input, const FrameSamples& f,
                            const std::optional<MathOp>& math) {
    MeasurementRow row{shown(input), measure_channel(f.ch1, f.Tbase_scale),
                       measure_channel(f.ch2, f.Tbase_scale), std::nullopt};
    if (math) {
        const MathSamples m = math_samples(f, *math);
        row.math = measure_volts(m.drawn_volts(), f.Tbase_scale, m.clipped);
    }
    return row;
}

// The measurements of one file in the form asked for.
std::string measured_text(const RenderRequest& r, bool several, const MeasurementRow& row) {
    switch (r.format) {
    case RenderRequest::Format::Csv:
        return measurement_csv_row(row);
    case RenderRequest::Format::Json:
        return measurement_json_line("file", row);
    case RenderRequest::Format::Text:
        break;
    }
    const std::string prefix = several ? row.label + ": " : std::string();
    std::string text =
        prefix + measurement_line(1, row.ch1) + "\n" + prefix + measurement_line(2, row.ch2) + "\n";
    if (row.math)
        text += prefix + measurement_line("MATH", *row.math) + "\n";
    return text;
}

// The summary after the last file, in the form asked for.
std::string statistics_summary(const RenderRequest& r, const FrameStatistics& stats, bool math,
                               std::optional<std::size_t> failed) {
    switch (r.format) {
    case RenderRequest::Format::Csv:
        return statistics_csv_rows(stats, math);
    case RenderRequest::Format::Json:
        return statistics_json_line(stats, math, failed);
    case RenderRequest::Format::Text:
        break;
    }
    return statistics_text(stats, math, failed);
}

} // namespace

int run_render(const RenderRequest& r, const DisplayChoices& display, std::string& out,
               std::string& err, const std::function<bool()>& file_done) {
    // A frame log is many frames in one file: its own run, alone.
    bool logs = false;
    for (const QString& input : r.inputs)
        logs = logs || (!is_folder(input) && is_frame_log_file(input));
    if (logs && (r.inputs.size() > 1 || !r.files_from.isEmpty())) {
        err += "orvane: a frame log is rendered alone, without other inputs\n";
        return kUsageError;
    }
    if (logs)
        return run_render_log(r, display, out, err, file_done);
    if (r.from || r.to) {
        err += "orvane: --from and --to go only with a frame log\n";
        return kUsageError;
    }
    RenderInputs names(r);
    const bool several = names.several();
    const auto output = [several](const QString& asked, const char* suffix) {
        return Output{asked, QString::fromLatin1(suffix), several || is_folder(asked)};
    };
    const Output png = output(r.png, "png");
    const Output csv = output(r.csv, "csv");
    const Output sr = output(r.sr, "sr");

    // An output is checked against every input before anything is written, so a run that
    // writes files holds the names of its inputs; one that only measures holds none.
    int status = 0;
    bool failed = false;
    QStringList held;
    const bool writes = !png.asked.isEmpty() || !csv.asked.isEmpty() || !sr.asked.isEmpty();
    if (writes)
        while (std::optional<QString> input = names.next(err, failed))
            held << std::move(*input);
    qsizetype next_held = 0;
    const auto next_input = [&]() -> std::optional<QString> {
        if (!writes)
            return names.next(err, failed);
        if (next_held < held.size())
            return held[next_held++];
        return std::nullopt;
    };

    // Two inputs of the same name would overwrite each other's outputs.
    std::map<QString, QString> taken;
    for (const QString& input : held) {
        for (const Output* o : {&png, &csv, &sr}) {
            if (o->asked.isEmpty())
                continue;
            const QString to = absolute_name(o->path(input));
            if (const auto it = taken.find(to); it != taken.end()) {
                err += "orvane: " + shown(it->second) + " and " + shown(input) +
                       " would both write " + shown(to) + "\n";
                return kUsageError;
            }
            taken.emplace(to, input);
        }
    }
    // By identity, not by name: "w.txt", "./w.txt", a link to it and a hard link are one file.
    // Every file the run reads is held so: the inputs, the reference and the list of inputs. Each
    // name is looked at once, so that a batch of many files is not checked pair by pair; an output
    // held by several inputs names the first of them.
    std::map<std::string, std::string> read_files;
    for (const QString& input : held)
        if (std::optional<std::string> id = file_identity(input))
            read_files.emplace(std::move(*id), "the input " + shown(input));
    if (!display.reference.isEmpty())
        if (std::optional<std::string> id = file_identity(display.reference))
            read_files.emplace(std::move(*id), "the reference " + shown(display.reference));
    if (!r.files_from.isEmpty() && r.files_from != u"-")
        if (std::optional<std::string> id = file_identity(r.files_from))
            read_files.emplace(std::move(*id), "the list " + shown(r.files_from));
    for (const auto& [to, from] : taken)
        if (const std::optional<std::string> id = file_identity(to))
            if (const auto it = read_files.find(*id); it != read_files.end()) {
                err +=
                    "orvane: " + shown(to) + " is " + it->second + ", which it would overwrite\n";
                return kUsageError;
            }
    for (const Output* o : {&png, &csv, &sr})
        if (!o->asked.isEmpty() && o->folder)
            if (const std::string why = make_folders(o->asked); !why.empty()) {
                err += "orvane: Could not make the folder " + shown(o->asked) + ": " + why + "\n";
                return kRefused;
            }

    std::optional<ReferenceTraces> reference;
    if (!display.reference.isEmpty()) {
        const WaveformRead read = read_waveform_file(display.reference);
        if (!read.snapshot) {
            err += "orvane: Could not load the reference " +
                   shown(QFileInfo(display.reference).absoluteFilePath()) + ": " + read.why + ".\n";
            return kRefused;
        }
        reference = reference_traces(*read.snapshot, display.trigger);
    }
    std::optional<FrameMask> mask;
    if (!r.mask.isEmpty()) {
        const WaveformRead read = read_waveform_file(r.mask);
        if (!read.snapshot) {
            err += "orvane: Could not load the mask " +
                   shown(QFileInfo(r.mask).absoluteFilePath()) + ": " + read.why + ".\n";
            return kRefused;
        }
        const FrameCounts counts = decode_counts(read.snapshot->Rx_data);
        const ScreenTraces traces = waveform_screen(*read.snapshot).traces;
        mask = frame_mask(counts, read.snapshot->panel, display.trigger, r.tolerance,
                          traces.shows_ch1(), traces.shows_ch2());
    }
    const PictureOverlays overlays{reference ? &*reference : nullptr, display.math,
                                   display.trigger};
    const bool overlaid = overlays.reference || overlays.math;

    const auto fail = [&](const QString& path, const std::string& why) {
        err += "orvane: Could not save " + shown(absolute_name(path)) + ": " + why + "\n";
        status = kRefused;
    };
    const auto save = [&](const QString& path, const std::string& bytes) {
        if (const std::string why = write_file_replacing(path, bytes); !why.empty())
            fail(path, why);
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::string date = now.toString(Qt::ISODate).toStdString();
    if (r.measure && r.format == RenderRequest::Format::Csv)
        out += measurement_csv_header("file", display.math.has_value());
    FrameStatistics stats;
    std::size_t outside = 0, outside_limits = 0;
    const bool limited = !r.limits.empty();
    // One for all the pictures: files of the same settings share its layer.
    ScreenRenderer renderer;
    keep_freed_memory_for_reuse();

    while (const std::optional<QString> next = next_input()) {
        const QString& input = *next;
        const QString path = absolute_name(input);
        const WaveformRead read = read_waveform_file(input);
        if (!read.snapshot) {
            err += "orvane: Could not load " + shown(path) + ": " + read.why + ".\n";
            status = kRefused;
            if (file_done && !file_done())
                break;
            continue;
        }
        const WaveformSnapshot& s = *read.snapshot;
        // Held to the mask before the picture is made, so that the picture can show where.
        std::optional<MaskTest> masked;
        std::string mismatch;
        FrameCounts counts{};
        int shift = 0;
        if (mask) {
            mismatch = mask_mismatch(*mask, s.panel);
            if (mismatch.empty()) {
                counts = decode_counts(s.Rx_data);
                shift = trigger_shift(counts, s.panel, display.trigger);
                masked = test_mask(mask->mask, counts, shift);
            }
        }
        if (!png.asked.isEmpty()) {
            QImage picture =
                overlaid ? overlaid_picture(renderer, s, overlays)
                         : waveform_picture(renderer, s, kStartupSelection, display.trigger);
            if (masked)
                draw_mask(picture, mask->mask, waveform_screen(s).traces, counts, shift, *masked);
            save(png.path(input), png_bytes(picture));
        }
        const FrameSamples f =
            frame_samples(s.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
        if (!csv.asked.isEmpty())
            save(csv.path(input),
                 samples_csv(f,
                             {"waveform file " + file_system_name(path).toStdString(), date,
                              s.panel.Ch1_vdiv_str, s.panel.Ch2_vdiv_str, s.panel.Tbase_str},
                             display.math));
        if (!sr.asked.isEmpty()) {
            const ZipBytes session = sigrok_session(f, now.toSecsSinceEpoch());
            if (session.why.empty())
                save(sr.path(input), session.bytes);
            else
                fail(sr.path(input), session.why);
        }
        if (r.measure || r.stats || limited) {
            const MeasurementRow row = measured_row(input, f, display.math);
            const FrameMeasurements m{row.ch1, row.ch2, row.math ? &*row.math : nullptr};
            if (r.measure)
                out += measured_text(r, several, row);
            if (r.stats)
                stats.add(row.ch1, row.ch2, m.math);
            if (const auto broken = broken_limits(r.limits, m); !broken.empty()) {
                ++outside;
                ++outside_limits;
                err += "orvane: " + row.label +
                       " is outside its limits: " + broken_limits_text(broken, m) + "\n";
            }
        }
        if (!mismatch.empty()) {
            ++outside;
            err += "orvane: " + shown(input) + " cannot be held to the mask: " + mismatch + "\n";
        } else if (masked && masked->failed()) {
            ++outside;
            err += "orvane: " + shown(input) +
                   " is outside the mask: " + mask_outside_text(*masked) + "\n";
        }
        if (file_done && !file_done())
            break;
    }
    if (r.stats)
        out += statistics_summary(r, stats, display.math.has_value(),
                                  limited ? std::optional(outside_limits) : std::nullopt);
    if (failed)
        return kRefused;
    // A file that could not be read was not held to the limits or the mask either: that says
    // more.
    if (status == 0 && outside > 0)
        status = kOutsideLimits;
    return status;
}

} // namespace orvane
