#include "app/render_command.h"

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

} // namespace

int run_render(const RenderRequest& r, std::string& out, std::string& err) {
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
                err += "orvane: " + it->second.toStdString() + " and " + input.toStdString() +
                       " would both write " + to.toStdString() + "\n";
                return kUsageError;
            }
            taken.emplace(to, input);
        }
    }
    for (const auto& [asked, folder] : {std::pair{r.png, png_folder}, std::pair{r.csv, csv_folder}})
        if (!asked.isEmpty() && folder && !QDir().mkpath(asked)) {
            err += "orvane: Could not make the folder " + asked.toStdString() + "\n";
            return kRefused;
        }

    int status = 0;
    const auto save = [&](const QString& path, const std::string& bytes) {
        const std::string why = write_file_replacing(path, bytes);
        if (why.empty())
            return;
        err += "orvane: Could not save " + QFileInfo(path).absoluteFilePath().toStdString() + ": " +
               why + "\n";
        status = kRefused;
    };
    const std::string date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();

    for (const QString& input : r.inputs) {
        const QString path = QFileInfo(input).absoluteFilePath();
        const WaveformRead read = read_waveform_file(input);
        if (!read.snapshot) {
            err += "orvane: Could not load " + path.toStdString() + ": " + read.why + ".\n";
            status = kRefused;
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
                 samples_csv(f, {"waveform file " + path.toStdString(), date, s.panel.Ch1_vdiv_str,
                                 s.panel.Ch2_vdiv_str, s.panel.Tbase_str}));
        if (r.measure) {
            const std::string prefix = several ? input.toStdString() + ": " : std::string();
            out += prefix + measurement_line(1, measure_channel(f.ch1, f.Tbase_scale)) + "\n";
            out += prefix + measurement_line(2, measure_channel(f.ch2, f.Tbase_scale)) + "\n";
        }
    }
    return status;
}

} // namespace orvane
