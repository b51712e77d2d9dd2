#pragma once
// The command line, read before any window system is touched: --help and --version must work
// on a machine without a display, and a mistake must end the program before a window opens.

#include "core/analysis/measurement_limits.h"
#include "core/analysis/stop_condition.h"
#include "core/frame/frame_history.h"
#include "core/overlays/display_choices.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// --render FILE... with what to write: a picture, the samples, the measurements.
struct RenderRequest {
    QStringList inputs; // files, and folders that stand for their waveform files
    // --files-from LIST: more inputs, one a line (NUL-separated with -0); "-" is standard input.
    QString files_from;
    bool nul_separated = false;
    QString png; // a file for one input, else a folder; empty when not asked for
    QString csv;
    QString sr; // a sigrok session, which PulseView and sigrok-cli open
    bool measure = false;
    // For a frame log: the frames that arrived from --from to --to (UTC ms), both included.
    std::optional<int64_t> from, to;
    // --measure as lines per channel, as a CSV table of every file, or as a JSON object a file.
    enum class Format { Text, Csv, Json };
    Format format = Format::Text;
    // --stats: after the files, a summary of their measurements over them all.
    bool stats = false;
    // --limit as often as given: each file passes or fails.
    std::vector<MeasurementLimit> limits;
    // --mask FILE --tolerance DIV: each file is held to the band around that file's traces.
    QString mask;
    double tolerance = 0.2;
};

// --listen [ADDR:]PORT.
struct ListenAddress {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;
};

struct CommandLine {
    // Run: open the window. Exit: print `output` and `error` and end with `exit_code`. Render:
    // write what `render` asks for, without a window.
    // Headless: the acquisition alone, with no window and no display.
    enum class Action { Run, Exit, Render, Headless };
    Action action = Action::Run;
    int exit_code = 0;
    std::string output; // for standard output
    std::string error;  // for standard error

    // --port N: open port N for this run; the settings file is neither read nor written.
    std::optional<int> port;
    // FILE without --render: the waveform file the window loads at start, as Load would.
    QString open_file;

    // What the window keeps of the frames it shows: --history N (0 keeps none), --record DIR,
    // --stop-when EXPR as often as given.
    std::size_t history = kDefaultHistoryFrames;
    QString record;
    std::vector<StopCondition> stop_when;
    // --limit EXPR as often as given: what each frame's measurements must keep to.
    std::vector<MeasurementLimit> limits;
    // --mask FILE --tolerance DIV: the band each frame is held to (the window's and --render's).
    QString mask;
    double tolerance = 0.2;
    // --log FILE, --log-max SIZE (0: no bound).
    QString log;
    int64_t log_max_bytes = 0;
    // --publish URL, --publish-samples, --publish-password-file FILE, --publish-queue N.
    QString publish;
    bool publish_samples = false;
    QString publish_password_file;
    std::size_t publish_queue = 1000;

    RenderRequest render;

    // --frames N: acquisition stops (headless: the run ends) once N frames have come.
    std::optional<uint64_t> frames;

    // The control port, when asked for.
    std::optional<ListenAddress> listen;
    // --stream: a TCP port, or standard output.
    std::optional<ListenAddress> stream;
    bool stream_to_stdout = false;

    // --reference, --math, --average, --persistence: for the window; --reference and --math
    // also for --render.
    DisplayChoices display;
};

// Exit codes: 0 for --help and --version, 2 for a command line that cannot be used.
CommandLine read_command_line(int argc, char** argv);

// Why the window could not be shown, or nothing: on X11 and Wayland systems, no display is set
// and no Qt platform (such as offscreen) is chosen.
std::string why_no_display();

} // namespace orvane
