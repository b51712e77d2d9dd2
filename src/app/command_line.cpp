#include "app/command_line.h"

#include "core/analysis/trace_mask.h"
#include "core/files/file_name_text.h"
#include "core/files/frame_log.h"
#include "core/texts/help_text.h"
#include "platform/file_names.h"
#include "platform/mqtt_publisher.h"
#include "platform/port_names.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace orvane {

namespace {

constexpr int kUsageError = 2;
// A day of frames at the fastest pace, about half a gigabyte: more is past any use.
constexpr qulonglong kMostHistoryFrames = 100000;

// A new option is one entry here and one branch in read_command_line.
struct Options {
    QCommandLineOption help = QCommandLineOption({"h", "help"}, "Show this help and exit.");
    QCommandLineOption version = QCommandLineOption({"v", "version"}, "Show the version and exit.");
    QCommandLineOption port = QCommandLineOption(
        "port", "Open port <n> (1 to 255) for this run; the saved port stays as it is.", "n");
    QCommandLineOption history = QCommandLineOption(
        "history",
        "Keep the newest <n> frames shown for the History window (default 1000, at most "
        "100000; 0 keeps none). Each takes about 5 KB.",
        "n");
    QCommandLineOption record = QCommandLineOption(
        "record",
        "Write every new frame into folder <dir> as a waveform file named by its "
        "arrival time (UTC), as Save would have written it.",
        "dir");
    QCommandLineOption log = QCommandLineOption(
        "log",
        "Add every frame from the port to the SQLite frame log <file> (made if it is not "
        "there): its arrival time (UTC), settings, measurements and samples.",
        "file");
    QCommandLineOption log_max = QCommandLineOption(
        "log-max",
        "Keep the frame log within <size> bytes (K, M, G: 1024-based, at least 64K), the "
        "oldest frames dropped.",
        "size");
    QCommandLineOption publish = QCommandLineOption(
        "publish",
        "Send each new frame from the port to an MQTT broker as a JSON message (the keys of "
        "--measure --format json, the settings): mqtt://[user@]host[:port]/topic, or mqtts:// "
        "for TLS.",
        "url");
    QCommandLineOption publish_samples = QCommandLineOption(
        "publish-samples", "With --publish: each message also carries the samples in volts.");
    QCommandLineOption publish_password_file = QCommandLineOption(
        "publish-password-file",
        "With --publish: the broker's password is the first line of <file> (else "
        "$ORVANE_MQTT_PASSWORD; never the command line).",
        "file");
    QCommandLineOption publish_queue = QCommandLineOption(
        "publish-queue",
        "With --publish: at most <n> messages wait while the broker is away (default 1000), the "
        "oldest dropped and counted.",
        "n");
    QCommandLineOption stop_when = QCommandLineOption(
        "stop-when",
        "Stop acquisition (as SS does) at the first frame that meets <expr>, for "
        "example CH1.vpp>2.5 or CH2.freq<45: a name of --measure in V, Hz, s or "
        "duty as a fraction. May be given more than once; any one stops.",
        "expr");
    QCommandLineOption limit = QCommandLineOption(
        "limit",
        "A limit each frame's measurements must keep to, as CH1.vpp=3.9..4.1 (a range) or "
        "CH2.freq>=45 (one bound): a name of --measure in V, Hz, s or duty as a fraction. May be "
        "given more than once; a frame passes when it keeps to them all.",
        "expr");
    QCommandLineOption mask = QCommandLineOption(
        "mask",
        "Hold each frame's traces to a band around those of waveform file <file> (the channels "
        "its display mode shows), sample by sample: with --render each file (aligned by "
        "--trigger when given), in the window each frame the trigger aligns.",
        "file");
    QCommandLineOption tolerance =
        QCommandLineOption("tolerance",
                           "With --mask: how far the band reaches each side, in divisions (0 to 8, "
                           "default 0.2).",
                           "div");
    QCommandLineOption render = QCommandLineOption(
        "render", "Read the waveform files given (a folder: its *.txt files in name order) and "
                  "write what the options below ask for, without a window, a display or a port.");
    QCommandLineOption files_from = QCommandLineOption(
        "files-from",
        "With --render: read the names of more inputs from file <list>, one a line, or from "
        "standard input for -; for a batch of any size.",
        "list");
    QCommandLineOption null = QCommandLineOption(
        {"0", "null"}, "With --files-from: the names end with a NUL byte (find -print0), not a "
                       "newline.");
    QCommandLineOption from = QCommandLineOption(
        "from",
        "With --render of a frame log: only the frames that arrived at <time> (UTC, as "
        "2027-01-03T10:00:00) or later.",
        "time");
    QCommandLineOption to = QCommandLineOption(
        "to", "With --render of a frame log: only the frames that arrived at <time> or before.",
        "time");
    QCommandLineOption png = QCommandLineOption(
        "png", "With --render: the screen as PNG; with several files, a folder for them.", "out");
    QCommandLineOption csv = QCommandLineOption(
        "csv", "With --render: the samples as CSV; with several files, a folder for them.", "out");
    QCommandLineOption sr = QCommandLineOption(
        "sr",
        "With --render: the samples as a sigrok session; with several files, a folder for them.",
        "out");
    QCommandLineOption measure = QCommandLineOption(
        "measure", "With --render: the measurements on standard output, one line per channel "
                   "(and one for --math).");
    QCommandLineOption format = QCommandLineOption(
        "format",
        "With --measure: text (the default), csv (a header, then a row per file) or json (an "
        "object per file, one a line).",
        "format");
    QCommandLineOption stats = QCommandLineOption(
        "stats", "With --measure: after the files, the count, mean, minimum, maximum and "
                 "standard deviation of each measurement over them all.");
    QCommandLineOption reference = QCommandLineOption(
        "reference", "Draw the traces of waveform file <file> under the live ones, in dim colours.",
        "file");
    QCommandLineOption math = QCommandLineOption(
        "math",
        "Draw a math trace at CH1's volts/div and position: ch1+ch2, ch1-ch2, ch2-ch1, "
        "-ch1 or -ch2.",
        "trace");
    QCommandLineOption average = QCommandLineOption(
        "average", "Show the mean of the last <n> frames (2 to 256); not with --render.", "n");
    QCommandLineOption persistence = QCommandLineOption(
        "persistence",
        "Draw the last <n> frames (1 to 256, or inf) under the newest, older ones "
        "dimmer; not with --render.",
        "n");
    QCommandLineOption trigger = QCommandLineOption(
        "trigger",
        "Align each frame on an edge: <source>,<slope>,<level in V> with optionally a "
        "position (0% left to 100% right, default 50%), a mode (auto, normal or single) and "
        "hyst=<divisions> (default 0.2), for example ch1,rising,0.5,50%. With --render the "
        "picture is aligned, the samples are not.",
        "trigger");
    QCommandLineOption listen = QCommandLineOption(
        "listen",
        "Take SCPI-style commands (pyvisa's TCPIP0::<addr>::<port>::SOCKET) on TCP port <port> "
        "of 127.0.0.1, or of the address given. Anyone who can reach it can drive the scope.",
        "[addr:]port");
    QCommandLineOption headless = QCommandLineOption(
        "headless",
        "Run the acquisition with no window and no display (a computer at a bench): the port of "
        "--port or orvane.txt, the start-up settings, each frame kept by --record, --log, "
        "--publish and --stream, until --frames, --stop-when, the trigger's single frame or a "
        "signal (TERM, "
        "INT, HUP) ends it.");
    QCommandLineOption frames = QCommandLineOption(
        "frames",
        "Stop acquisition (as SS does) once <n> frames have come from the port; with "
        "--headless, end the run once <n> frames have been kept.",
        "n");
    QCommandLineOption stream = QCommandLineOption(
        "stream",
        "Push one JSON line per frame (the keys of --measure --format json, the frame's number "
        "and the samples in volts) to each client of TCP port <port> (of 127.0.0.1 unless an "
        "address is given), or to standard output for -. A reader that falls behind is dropped.",
        "[addr:]port|-");
};

// "5025", "0.0.0.0:5025", "[::1]:5025": the loopback address unless one is given.
std::optional<ListenAddress> listen_address_named(const QString& text) {
    ListenAddress a;
    QString port = text;
    if (const qsizetype colon = text.lastIndexOf(u':'); colon >= 0) {
        QString host = text.left(colon);
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        if (!a.address.setAddress(host))
            return std::nullopt;
        port = text.mid(colon + 1);
    }
    bool ok = false;
    const uint n = port.toUInt(&ok);
    if (!ok || n > 65535 || port.startsWith(u'+'))
        return std::nullopt;
    a.port = static_cast<quint16>(n);
    return a;
}

QString help_text(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    // Qt names the program by the path it was started with.
    text.replace(0, text.indexOf(QStringLiteral(" [options]")), QStringLiteral("Usage: orvane"));
    return text +
           QStringLiteral(
               "\nPort n is the device that the link com<n> in $XDG_CONFIG_HOME/orvane/ports/\n"
               "(by default ~/.config/orvane/ports/) points to; without one it is\n"
               "/dev/ttyS<n-1>. Without --port the number comes from orvane.txt in the\n"
               "working folder, or else from the port dialog.\n") +
           QString::fromStdString(keys_plain_text()) +
           QStringLiteral(
               "Right-click the screen for its menu; F1 in the window shows the Help.\n");
}

CommandLine usage_error(const QString& what) {
    CommandLine line;
    line.action = CommandLine::Action::Exit;
    line.exit_code = kUsageError;
    // What the user typed is in `what`: a control character in it would reach the terminal as a
    // command of its own.
    line.error = "orvane: " + line_safe_name(what.toStdString()) +
                 "\nTry 'orvane --help' for more information.\n";
    return line;
}

} // namespace

std::string why_no_display() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return "no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
#endif
    return {};
}

CommandLine read_command_line(int argc, char** argv) {
    // QCommandLineParser needs an application object for the program's name and arguments; a
    // plain one needs no display and is gone before the window's own is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The front panel of a two-channel digital storage oscilloscope on a serial "
                       "line (115200 bit/s, 8N1)."));
    const Options options;
    parser.addOptions({options.help,        options.version,   options.port,     options.history,
                       options.record,      options.log,       options.log_max,  options.stop_when,
                       options.limit,       options.reference, options.math,     options.average,
                       options.persistence, options.trigger,   options.render,   options.files_from,
                       options.null,        options.from,      options.to,       options.png,
                       options.csv,         options.sr,        options.measure,  options.format,
                       options.stats,       options.mask,      options.tolerance});
    parser.addOptions({options.listen, options.stream});
    parser.addOptions({options.publish, options.publish_samples, options.publish_password_file,
                       options.publish_queue});
    parser.addOptions({options.headless, options.frames});
    // A short name keeps the help's columns apart; the usage line shows the whole syntax.
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("With --render: the waveform files to read. Without it: one waveform "
                       "file for the window to load at start, as Load would."),
        QStringLiteral("[WAVEFORM.txt...]"));
    // Qt's own list would have each byte of a name that is not UTF-8 replaced.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << name_from_file_system(argv[i]);
    if (!parser.parse(arguments))
        return usage_error(parser.errorText());
    const bool rendering = parser.isSet(options.render);
    if (!rendering && !parser.isSet(options.help) && !parser.isSet(options.version)) {
        for (const QCommandLineOption* o :
             {&options.files_from, &options.null, &options.from, &options.to, &options.png,
              &options.csv, &options.sr, &options.measure, &options.format, &options.stats})
            if (parser.isSet(*o))
                return usage_error(
                    QStringLiteral("--%1 goes only with --render").arg(o->names().first()));
    }
    if (!rendering && parser.positionalArguments().size() > 1)
        return usage_error(QStringLiteral("the window opens one waveform file, not also '%1' "
                                          "(--render reads several)")
                               .arg(parser.positionalArguments()[1]));

    CommandLine line;
    if (parser.isSet(options.help) || parser.isSet(options.version)) {
        line.action = CommandLine::Action::Exit;
        line.output =
            (parser.isSet(options.help) ? help_text(parser)
                                        : QStringLiteral("orvane %1\n").arg(ORVANE_VERSION))
                .toStdString();
        return line;
    }
    if (parser.isSet(options.port)) {
        bool ok = false;
        const QString text = parser.value(options.port);
        const int n = text.toInt(&ok);
        if (!ok || !is_port_number(n))
            return usage_error(QStringLiteral("--port needs a port number from %1 to %2, not '%3'")
                                   .arg(kFirstPortNumber)
                                   .arg(kLastPortNumber)
                                   .arg(text));
        line.port = n;
    }
    if (parser.isSet(options.history)) {
        bool ok = false;
        const QString text = parser.value(options.history);
        const qulonglong n = text.toULongLong(&ok);
        if (!ok || n > kMostHistoryFrames)
            return usage_error(
                QStringLiteral("--history needs a number of frames from 0 to %1, not '%2'")
                    .arg(kMostHistoryFrames)
                    .arg(text));
        line.history = static_cast<std::size_t>(n);
    }
    if (parser.isSet(options.record)) {
        line.record = parser.value(options.record);
        if (line.record.isEmpty())
            return usage_error(QStringLiteral("--record needs a folder"));
    }
    if (parser.isSet(options.log)) {
        line.log = parser.value(options.log);
        if (line.log.isEmpty())
            return usage_error(QStringLiteral("--log needs a file"));
    }
    if (parser.isSet(options.log_max)) {
        const QString text = parser.value(options.log_max);
        const std::optional<int64_t> bytes = log_size_from_text(text);
        if (!bytes || *bytes < kSmallestFrameLogBound)
            return usage_error(QStringLiteral("--log-max needs a size of at least 64K, as 100M "
                                              "or 2G, not '%1'")
                                   .arg(text));
        line.log_max_bytes = *bytes;
    }
    if (parser.isSet(options.publish)) {
        line.publish = parser.value(options.publish);
        std::string why;
        if (!mqtt_target_from_url(line.publish.toStdString(), why))
            return usage_error(QStringLiteral("--publish '%1': %2")
                                   .arg(line.publish, QString::fromStdString(why)));
    }
    for (const QCommandLineOption* o :
         {&options.publish_samples, &options.publish_password_file, &options.publish_queue})
        if (parser.isSet(*o) && line.publish.isEmpty())
            return usage_error(
                QStringLiteral("--%1 goes only with --publish").arg(o->names().first()));
    line.publish_samples = parser.isSet(options.publish_samples);
    line.publish_password_file = parser.value(options.publish_password_file);
    if (parser.isSet(options.publish_queue)) {
        bool ok = false;
        const QString text = parser.value(options.publish_queue);
        const qulonglong n = text.toULongLong(&ok);
        if (!ok || n < 1 || n > 1000000)
            return usage_error(
                QStringLiteral("--publish-queue needs a number of messages from 1 to 1000000, "
                               "not '%1'")
                    .arg(text));
        line.publish_queue = static_cast<std::size_t>(n);
    }
    if (parser.isSet(options.frames)) {
        bool ok = false;
        const QString text = parser.value(options.frames);
        const qulonglong n = text.toULongLong(&ok);
        if (!ok || n < 1 || text.startsWith(u'+'))
            return usage_error(
                QStringLiteral("--frames needs a number of frames from 1 up, not '%1'").arg(text));
        line.frames = n;
    }
    for (const QString& text : parser.values(options.stop_when)) {
        ParsedStopCondition parsed = parse_stop_condition(text.toStdString());
        if (!parsed.condition)
            return usage_error(QStringLiteral("--stop-when '%1': %2")
                                   .arg(text, QString::fromStdString(parsed.why)));
        line.stop_when.push_back(std::move(*parsed.condition));
    }
    for (const QString& text : parser.values(options.limit)) {
        ParsedLimit parsed = parse_limit(text.toStdString());
        if (!parsed.limit)
            return usage_error(
                QStringLiteral("--limit '%1': %2").arg(text, QString::fromStdString(parsed.why)));
        line.limits.push_back(std::move(*parsed.limit));
    }
    line.mask = parser.value(options.mask);
    if (parser.isSet(options.mask) && line.mask.isEmpty())
        return usage_error(QStringLiteral("--mask needs a waveform file"));
    if (parser.isSet(options.tolerance)) {
        if (line.mask.isEmpty())
            return usage_error(QStringLiteral("--tolerance goes only with --mask"));
        bool ok = false;
        const QString text = parser.value(options.tolerance);
        line.tolerance = text.toDouble(&ok);
        if (!ok || !(line.tolerance >= 0 && line.tolerance <= kMostMaskTolerance))
            return usage_error(QStringLiteral("--tolerance needs divisions from 0 to %1, not '%2'")
                                   .arg(kMostMaskTolerance)
                                   .arg(text));
    }
    if (parser.isSet(options.reference)) {
        line.display.reference = parser.value(options.reference);
        if (line.display.reference.isEmpty())
            return usage_error(QStringLiteral("--reference needs a waveform file"));
    }
    if (parser.isSet(options.math)) {
        const QString text = parser.value(options.math);
        line.display.math = math_op_named(text.toStdString());
        if (!line.display.math)
            return usage_error(QStringLiteral("--math needs one of ch1+ch2, ch1-ch2, ch2-ch1, "
                                              "-ch1 or -ch2, not '%1'")
                                   .arg(text));
    }
    if (parser.isSet(options.average)) {
        const QString text = parser.value(options.average);
        const std::optional<int> n = average_depth_named(text.toStdString());
        if (!n)
            return usage_error(QStringLiteral("--average needs a number of frames from %1 to %2, "
                                              "not '%3'")
                                   .arg(kFewestAveraged)
                                   .arg(kMostAveraged)
                                   .arg(text));
        line.display.average = *n;
    }
    if (parser.isSet(options.persistence)) {
        const QString text = parser.value(options.persistence);
        line.display.persistence = persistence_depth_named(text.toStdString());
        if (!line.display.persistence)
            return usage_error(QStringLiteral("--persistence needs a number of frames from 1 to "
                                              "%1, or inf, not '%2'")
                                   .arg(kMostPersisted)
                                   .arg(text));
    }
    if (parser.isSet(options.trigger)) {
        const QString text = parser.value(options.trigger);
        line.display.trigger = trigger_named(text.toStdString());
        if (!line.display.trigger)
            return usage_error(
                QStringLiteral("--trigger needs ch1 or ch2, rising or falling and a level in "
                               "volts, as ch1,rising,0.5,50%, not '%1'")
                    .arg(text));
    }
    if (parser.isSet(options.listen)) {
        const QString text = parser.value(options.listen);
        line.listen = listen_address_named(text);
        if (!line.listen)
            return usage_error(QStringLiteral("--listen needs a TCP port (0 to 65535), after an "
                                              "IP address and ':' for another than 127.0.0.1, "
                                              "not '%1'")
                                   .arg(text));
    }
    if (parser.isSet(options.stream)) {
        const QString text = parser.value(options.stream);
        if (text == QLatin1String("-"))
            line.stream_to_stdout = true;
        else if (!(line.stream = listen_address_named(text)))
            return usage_error(QStringLiteral("--stream needs - or a TCP port (0 to 65535), after "
                                              "an IP address and ':' for another than "
                                              "127.0.0.1, not '%1'")
                                   .arg(text));
    }
    if (parser.isSet(options.headless)) {
        if (rendering)
            return usage_error(QStringLiteral("--headless runs the acquisition, --render reads "
                                              "files: give one or the other"));
        // Each of these is for a screen, or for a window's control of it.
        for (const QCommandLineOption* o :
             {&options.history, &options.limit, &options.mask, &options.tolerance,
              &options.reference, &options.math, &options.average, &options.persistence,
              &options.listen})
            if (parser.isSet(*o))
                return usage_error(QStringLiteral("--%1 goes with the window, not with --headless")
                                       .arg(o->names().first()));
        if (!parser.positionalArguments().isEmpty())
            return usage_error(QStringLiteral("--headless loads no waveform file, not '%1'")
                                   .arg(parser.positionalArguments().first()));
        line.action = CommandLine::Action::Headless;
    }
    if (!rendering && !parser.positionalArguments().isEmpty())
        line.open_file = parser.positionalArguments().first();
    if (rendering) {
        // One file is one frame: nothing to average, nothing shown before it.
        for (const QCommandLineOption* o :
             {&options.history, &options.record, &options.log, &options.log_max, &options.publish,
              &options.stop_when, &options.average, &options.persistence, &options.listen,
              &options.stream, &options.frames})
            if (parser.isSet(*o))
                return usage_error(QStringLiteral("--%1 goes with the window, not with --render")
                                       .arg(o->names().first()));
        if (line.port)
            return usage_error(QStringLiteral("--render opens no port; leave out --port"));
        line.render.inputs = parser.positionalArguments();
        line.render.png = parser.value(options.png);
        line.render.csv = parser.value(options.csv);
        line.render.sr = parser.value(options.sr);
        line.render.measure = parser.isSet(options.measure);
        line.render.stats = parser.isSet(options.stats);
        line.render.limits = line.limits;
        line.render.mask = line.mask;
        line.render.tolerance = line.tolerance;
        line.render.files_from = parser.value(options.files_from);
        line.render.nul_separated = parser.isSet(options.null);
        if (parser.isSet(options.files_from) && line.render.files_from.isEmpty())
            return usage_error(QStringLiteral("--files-from needs a list file, or - for standard "
                                              "input"));
        if (line.render.nul_separated && line.render.files_from.isEmpty())
            return usage_error(QStringLiteral("-0 goes only with --files-from"));
        for (const auto& [o, at] : {std::pair{&options.from, &line.render.from},
                                    std::pair{&options.to, &line.render.to}}) {
            if (!parser.isSet(*o))
                continue;
            *at = log_time_from_text(parser.value(*o));
            if (!*at)
                return usage_error(QStringLiteral("--%1 needs a time in UTC, as "
                                                  "2027-01-03T10:00:00, not '%2'")
                                       .arg(o->names().first(), parser.value(*o)));
        }
        if (line.render.inputs.isEmpty() && line.render.files_from.isEmpty())
            return usage_error(QStringLiteral("--render needs at least one waveform file"));
        if ((parser.isSet(options.png) && line.render.png.isEmpty()) ||
            (parser.isSet(options.csv) && line.render.csv.isEmpty()) ||
            (parser.isSet(options.sr) && line.render.sr.isEmpty()))
            return usage_error(QStringLiteral("--png, --csv and --sr need a name"));
        if (line.render.png.isEmpty() && line.render.csv.isEmpty() && line.render.sr.isEmpty() &&
            !line.render.measure && line.render.limits.empty() && line.render.mask.isEmpty())
            return usage_error(
                QStringLiteral("--render needs --png, --csv, --sr, --measure, --limit or --mask"));
        if (line.render.stats && !line.render.measure)
            return usage_error(QStringLiteral("--stats goes only with --measure"));
        // A file has no math trace to hold to a limit unless --math draws one.
        for (const MeasurementLimit& l : line.render.limits)
            if (l.trace == StatisticsTrace::Math && !line.display.math)
                return usage_error(QStringLiteral("--limit '%1' needs --math, which draws the "
                                                  "math trace")
                                       .arg(QString::fromStdString(l.text)));
        if (parser.isSet(options.format)) {
            if (!line.render.measure)
                return usage_error(QStringLiteral("--format goes only with --measure"));
            const QString f = parser.value(options.format);
            if (f == QLatin1String("text"))
                line.render.format = RenderRequest::Format::Text;
            else if (f == QLatin1String("csv"))
                line.render.format = RenderRequest::Format::Csv;
            else if (f == QLatin1String("json"))
                line.render.format = RenderRequest::Format::Json;
            else
                return usage_error(
                    QStringLiteral("--format is text, csv or json, not '%1'").arg(f));
        }
        line.action = CommandLine::Action::Render;
    }
    return line;
}

} // namespace orvane
