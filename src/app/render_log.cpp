#include "app/render_log.h"

#include "core/analysis/measurement_table.h"
#include "core/files/file_name_text.h"
#include "core/files/frame_log.h"
#include "core/files/frame_recording.h"
#include "core/files/sample_export.h"
#include "core/files/sigrok_session.h"
#include "core/files/waveform_file.h"
#include "core/frame/frame_samples.h"
#include "drawing/overlay_drawing.h"
#include "drawing/screen_renderer.h"
#include "drawing/waveform_screen.h"
#include "platform/file_names.h"
#include "platform/screen.h"
#include "platform/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace orvane {

namespace {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;

std::string shown(const QString& name) {
    return line_safe_name(file_system_name(name).toStdString());
}

} // namespace

int run_render_log(const RenderRequest& r, const DisplayChoices& display, std::string& out,
                   std::string& err, const std::function<bool()>& file_done) {
    const QString log = r.inputs.front();
    const QString log_path = absolute_name(log);
    std::string why;
    const std::unique_ptr<FrameLogReader> reader = FrameLogReader::open(log, why);
    if (!reader) {
        err += "orvane: Could not load " + shown(log_path) + ": " + why + ".\n";
        return kRefused;
    }
    const std::optional<std::string> log_id = file_identity(log);
    for (const QString* o : {&r.png, &r.csv, &r.sr}) {
        if (o->isEmpty())
            continue;
        if (file_identity(*o) == log_id) {
            err += "orvane: " + shown(absolute_name(*o)) + " is the input " + shown(log) +
                   ", which it would overwrite\n";
            return kUsageError;
        }
        if (const std::string made = make_folders(*o); !made.empty()) {
            err += "orvane: Could not make the folder " + shown(*o) + ": " + made + "\n";
            return kRefused;
        }
    }
    std::optional<ReferenceTraces> reference;
    if (!display.reference.isEmpty()) {
        const WaveformRead read = read_waveform_file(display.reference);
        if (!read.snapshot) {
            err += "orvane: Could not load the reference " +
                   shown(QFileInfo(display.reference).absoluteFilePath()) + ": " + read.why + ".\n";
            return kRefused;
        }
        reference = reference_traces(*read.snapshot);
    }
    const PictureOverlays overlays{reference ? &*reference : nullptr, display.math};
    const bool overlaid = overlays.reference || overlays.math;
    const bool writes = !r.png.isEmpty() || !r.csv.isEmpty() || !r.sr.isEmpty();
    if (!reader->start(r.from, r.to, writes || display.math.has_value(), why)) {
        err += "orvane: Could not read " + shown(log_path) + ": " + why + ".\n";
        return kRefused;
    }

    int status = 0;
    const auto save = [&](const QString& path, const std::string& bytes) {
        if (const std::string failed = write_file_replacing(path, bytes); !failed.empty()) {
            err += "orvane: Could not save " + shown(absolute_name(path)) + ": " + failed + "\n";
            status = kRefused;
        }
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::string date = now.toString(Qt::ISODate).toStdString();
    if (r.measure && r.format == RenderRequest::Format::Csv)
        out += measurement_csv_header("time", display.math.has_value());
    ScreenRenderer renderer;
    int64_t last_ms = 0;
    int suffix = 0;
    while (const std::optional<LogRow> row = reader->next(why)) {
        suffix = row->arrival_ms == last_ms ? suffix + 1 : 0;
        last_ms = row->arrival_ms;
        MeasurementRow measured{row->time, row->ch1, row->ch2, std::nullopt};
        if (row->snapshot) {
            const QString base =
                QFileInfo(QString::fromStdString(recording_file_name(row->arrival_ms, suffix)))
                    .completeBaseName();
            const auto output = [&base](const QString& folder, const char* suffix_text) {
                return QDir(folder).filePath(base + u'.' + QLatin1String(suffix_text));
            };
            const WaveformSnapshot& s = *row->snapshot;
            if (!r.png.isEmpty())
                save(output(r.png, "png"),
                     png_bytes(overlaid ? overlaid_picture(renderer, s, overlays)
                                        : waveform_picture(renderer, s)));
            const FrameSamples f =
                frame_samples(s.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
            if (!r.csv.isEmpty())
                save(output(r.csv, "csv"),
                     samples_csv(f,
                                 {"frame log " + shown(log_path) + " at " + measured.label, date,
                                  s.panel.Ch1_vdiv_str, s.panel.Ch2_vdiv_str, s.panel.Tbase_str},
                                 display.math));
            if (!r.sr.isEmpty()) {
                const ZipBytes session = sigrok_session(f, row->arrival_ms / 1000);
                if (session.why.empty()) {
                    save(output(r.sr, "sr"), session.bytes);
                } else {
                    err += "orvane: Could not save " + shown(absolute_name(output(r.sr, "sr"))) +
                           ": " + session.why + "\n";
                    status = kRefused;
                }
            }
            if (display.math) {
                const MathSamples m = math_samples(f, *display.math);
                measured.math = measure_volts(m.drawn_volts(), f.Tbase_scale, m.clipped);
            }
        }
        if (r.measure) {
            switch (r.format) {
            case RenderRequest::Format::Csv:
                out += measurement_csv_row(measured);
                break;
            case RenderRequest::Format::Json:
                out += measurement_json_line("time", measured);
                break;
            case RenderRequest::Format::Text: {
                const std::string prefix = measured.label + ": ";
                out += prefix + measurement_line(1, measured.ch1) + "\n" + prefix +
                       measurement_line(2, measured.ch2) + "\n";
                if (measured.math)
                    out += prefix + measurement_line("MATH", *measured.math) + "\n";
                break;
            }
            }
        }
        // The lines go out in batches: a line at a time would cost more than reading the row.
        if (file_done && (row->snapshot || out.size() >= 64 * 1024) && !file_done())
            return status;
    }
    if (!why.empty()) {
        err += "orvane: Could not read " + shown(log_path) + ": " + why + ".\n";
        return kRefused;
    }
    return status;
}

} // namespace orvane
