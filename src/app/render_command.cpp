#include "app/render_command.h"

#include "core/file_name_text.h"
#include "core/frame_samples.h"
#include "core/measurements.h"
#include "core/sample_export.h"
#include "core/waveform_file.h"
#include "drawing/waveform_screen.h"
#include "platform/screen.h"
#include "platform/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <map>

namespace orvane {

namespace {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;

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
    return line_safe_name(name.toStdString());
}

} // namespace

int run_render(const RenderRequest& r, std::string& out, std::string& err,
               const std::function<bool()>& file_done) {
    const bool several = r.inputs.size() > 1;
    const bool png_folder = several || QFileInfo(r.png).isDir();
    const bool csv_folder = several || QFileInfo(r.csv).isDir();

    // Two inputs of the same name would overwrite each other's outputs.
    std::map<QString, QString> taken;
    for (const QString& input : r.inputs) {
        for (const auto& [asked, suffix, folder] :
             {std::tuple{r.png, QStringLiteral("png"), png_folder},
              std::tuple{r.csv, QStringLiteral("csv"), csv_folder}}) {
            if (asked.isEmpty())
                continue;
            const QString to =
                QFileInfo(output_path(asked, input, suffix, folder)).absoluteFilePath();
            if (const auto it = taken.find(to); it != taken.end()) {
                err += "orvane: " + shown(it->second) + " and " + shown(input) +
                       " would both write " + shown(to) + "\n";
                return kUsageError;
            }
            taken.emplace(to, input);
        }
    }
    // By identity, not by name: "w.txt", "./w.txt", a link to it and a hard link are one file.
    for (const auto& [to, from] : taken)
        for (const QString& input : r.inputs)
            if (is_same_file(to, input)) {
                err += "orvane: " + shown(to) + " is the input " + shown(input) +
                       ", which it would overwrite\n";
                return kUsageError;
            }
    for (const auto& [asked, folder] : {std::pair{r.png, png_folder}, std::pair{r.csv, csv_folder}})
        if (!asked.isEmpty() && folder)
            if (const std::string why = make_folders(asked); !why.empty()) {
                err += "orvane: Could not make the folder " + shown(asked) + ": " + why + "\n";
                return kRefused;
            }

    int status = 0;
    const auto save = [&](const QString& path, const std::string& bytes) {
        const std::string why = write_file_replacing(path, bytes);
        if (why.empty())
            return;
        err += "orvane: Could not save " + shown(QFileInfo(path).absoluteFilePath()) + ": " + why +
               "\n";
        status = kRefused;
    };
    const std::string date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();

    for (const QString& input : r.inputs) {
        const QString path = QFileInfo(input).absoluteFilePath();
        const WaveformRead read = read_waveform_file(input);
        if (!read.snapshot) {
            err += "orvane: Could not load " + shown(path) + ": " + read.why + ".\n";
            status = kRefused;
            if (file_done && !file_done())
                break;
            continue;
        }
        const WaveformSnapshot& s = *read.snapshot;
        if (!r.png.isEmpty())
            save(output_path(r.png, input, QStringLiteral("png"), png_folder),
                 png_bytes(waveform_picture(s)));
        const FrameSamples f =
            frame_samples(s.Rx_data, s.panel.Ch1_scale, s.panel.Ch2_scale, s.panel.Tbase_scale);
        if (!r.csv.isEmpty())
            save(output_path(r.csv, input, QStringLiteral("csv"), csv_folder),
                 samples_csv(f, {"waveform file " + shown(path), date, s.panel.Ch1_vdiv_str,
                                 s.panel.Ch2_vdiv_str, s.panel.Tbase_str}));
        if (r.measure) {
            const std::string prefix = several ? shown(input) + ": " : std::string();
            out += prefix + measurement_line(1, measure_channel(f.ch1, f.Tbase_scale)) + "\n";
            out += prefix + measurement_line(2, measure_channel(f.ch2, f.Tbase_scale)) + "\n";
        }
        if (file_done && !file_done())
            break;
    }
    return status;
}

} // namespace orvane
