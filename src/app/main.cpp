// Orvane: the front panel of a two-channel storage scope on a serial line.

#include "app/batch_progress.h"
#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/render_command.h"
#include "app/render_inputs.h"
#include "core/files/file_name_text.h"
#include "platform/file_names.h"
#include "platform/mqtt_publisher.h"
#include "platform/qt_remarks.h"
#include "platform/quit_signals.h"
#include "window/control_port.h"
#include "window/display_menu.h"
#include "window/frame_stream.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/live_frame_check.h"
#include "window/mask_dialog.h"
#include "window/orvane_form.h"
#include "window/screen_view.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// With ORVANE_QUIT_AFTER_FIRST_FRAME=1 the program ends as soon as the window has first been
// painted, so that a script can time the start-up and read its memory; nothing else changes.
// Runs its work once, when the widget it watches is first painted.
class RunOnFirstPaint : public QObject {
  public:
    explicit RunOnFirstPaint(std::function<void()> work) : work_(std::move(work)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && work_) {
            watched->removeEventFilter(this);
            // Queued: the paint goes on first, and windows opened now stand over it.
            QTimer::singleShot(0, this, std::exchange(work_, nullptr));
        }
        return false;
    }

  private:
    std::function<void()> work_;
};

class QuitAfterFirstPaint : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued, so that the painted frame reaches the window system first.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
};

// A batch's progress on a terminal: one line, rewritten at most four times a second once the
// batch has taken a second, and taken away while the lines of a file are printed. Nothing when
// stderr is a file or a pipe, whose reader wants the messages alone.
class TerminalProgress {
  public:
    explicit TerminalProgress(bool on_terminal) : on_(on_terminal) {}

    void show(size_t done, size_t total) {
        const double elapsed = seconds_since(start_);
        if (!on_ || elapsed < 1 || (done < total && seconds_since(shown_at_) < 0.25))
            return;
        shown_at_ = std::chrono::steady_clock::now();
        const std::string line = orvane::batch_progress_line(done, total, elapsed);
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    void clear() {
        if (!shown_)
            return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
        shown_at_ = {};
    }
    // The last line shown stays, with the shell's prompt on the next.
    void end() {
        if (shown_)
            std::fputc('\n', stderr);
        shown_ = false;
    }

  private:
    static double seconds_since(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    bool on_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_at_{};
};

// Standard output as a script reads it: a report cut short by a full disk or a closed pipe must
// not pass for a whole one, so the run's status says when any of it was lost.
class StandardOutput {
  public:
    void write(const std::string& text) {
        if (text.empty())
            return;
        wrote_ = true;
        if (std::fputs(text.c_str(), stdout) < 0)
            failed();
    }
    // Each batch of lines goes out whole before the next is made.
    void flush() {
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            failed();
    }
    // `status`, or 1 in place of 0 when what was written did not all get there. A close that
    // fails after nothing was written lost nothing (a launcher may give no standard output).
    int closed(int status) {
        flush();
        if (std::fclose(stdout) != 0 && wrote_)
            failed();
        if (why_.empty())
            return status;
        std::fprintf(stderr, "orvane: Could not write the standard output: %s\n", why_.c_str());
        return status == 0 ? 1 : status;
    }

  private:
    // The first reason is kept: errno moves on with each later call.
    void failed() {
        if (why_.empty())
            why_ = errno != 0 ? std::strerror(errno) : "a write failed";
    }
    bool wrote_ = false;
    std::string why_;
};

// The log, the broker and the recording the command line asks for, in the window or without:
// false, with the reason on stderr, when one of them cannot begin.
template <typename Keeper>
bool start_keeping(Keeper& kept, const orvane::CommandLine& command_line) {
    kept.set_log_bound(command_line.log_max_bytes);
    if (!command_line.log.isEmpty()) {
        if (const std::string why = kept.start_logging(command_line.log); !why.empty()) {
            std::fprintf(stderr, "orvane: Could not log to %s: %s\n",
                         QFileInfo(command_line.log).absoluteFilePath().toLocal8Bit().constData(),
                         why.c_str());
            return false;
        }
    }
    if (!command_line.publish.isEmpty()) {
        std::string why;
        std::optional<orvane::MqttTarget> target =
            orvane::mqtt_target_from_url(command_line.publish.toStdString(), why);
        const std::optional<std::string> password =
            orvane::broker_password(command_line.publish_password_file, why);
        if (!password) {
            std::fprintf(stderr, "orvane: Could not read the broker's password: %s\n", why.c_str());
            return false;
        }
        target->password = *password;
        why = kept.start_publishing(*target, command_line.publish_samples,
                                    command_line.publish_queue);
        if (!why.empty()) {
            std::fprintf(stderr, "orvane: Could not publish to %s: %s\n",
                         qPrintable(command_line.publish), why.c_str());
            return false;
        }
    }
    if (!command_line.record.isEmpty()) {
        if (const std::string why = kept.start_recording(command_line.record); !why.empty()) {
            const QString folder = orvane::absolute_name(command_line.record);
            const std::string shown =
                orvane::line_safe_name(orvane::file_system_name(folder).toStdString());
            std::fprintf(stderr, "orvane: Could not record to %s: %s\n", shown.c_str(),
                         why.c_str());
            return false;
        }
    }
    return true;
}

// --stream: standard output, a TCP port, or both; false, with the reason on stderr, when the port
// cannot be had.
bool start_streaming(orvane::FrameStream& frame_stream, const orvane::CommandLine& command_line) {
    if (command_line.stream_to_stdout)
        frame_stream.to_standard_output();
    if (!command_line.stream)
        return true;
    const QString asked = command_line.stream->address.toString();
    if (const std::string why =
            frame_stream.listen(command_line.stream->address, command_line.stream->port);
        !why.empty()) {
        std::fprintf(stderr, "orvane: Could not stream on %s port %u: %s\n", qPrintable(asked),
                     unsigned{command_line.stream->port}, why.c_str());
        return false;
    }
    // The port taken, for a script that asked for any (0).
    std::fprintf(stderr, "orvane: streaming on %s port %u\n", qPrintable(asked),
                 unsigned{frame_stream.port()});
    std::fflush(stderr);
    return true;
}

// What the broker took of what was published.
// With `finished`, the publisher has said goodbye: what never reached the broker is told too.
void tell_published(const orvane::MqttPublisher* publisher, bool finished = false) {
    if (!publisher)
        return;
    const uint64_t unsent = finished ? publisher->unsent() : 0;
    const std::string never_sent = unsent > 0 ? ", " + std::to_string(unsent) + " never sent" : "";
    std::fprintf(stderr,
                 "orvane: %llu messages acknowledged by the broker, %llu dropped while it was "
                 "away%s\n",
                 static_cast<unsigned long long>(publisher->acknowledged()),
                 static_cast<unsigned long long>(publisher->dropped()), never_sent.c_str());
}

// The acquisition alone: no window, no display, no widget; a signal ends it as --frames does,
// with everything it kept closed whole.
int run_headless(int argc, char** argv, const orvane::CommandLine& command_line) {
    QCoreApplication app(argc, argv);
    orvane::HeadlessRun run(orvane::make_serial_port());
    run.tell = [](const std::string& line) { std::fprintf(stderr, "orvane: %s\n", line.c_str()); };
    run.ended = [](int status) { QCoreApplication::exit(status); };
    run.set_stop_conditions(command_line.stop_when);
    run.set_trigger(command_line.display.trigger);
    run.set_frame_limit(command_line.frames);
    if (!start_keeping(run, command_line))
        return 1;
    std::unique_ptr<orvane::FrameStream> frame_stream;
    if (command_line.stream || command_line.stream_to_stdout) {
        frame_stream = std::make_unique<orvane::FrameStream>();
        if (!start_streaming(*frame_stream, command_line))
            return 1;
        run.on_kept = [&frame_stream](const orvane::FramePtr& frame) {
            frame_stream->frame_shown(frame);
        };
    }
    const orvane::QuitSignals quit_signals([&run] { run.quit(); });
    if (const std::string why = run.start(command_line.port, QStringLiteral("orvane.txt"));
        !why.empty()) {
        std::fprintf(stderr, "orvane: Could not open the port: %s\n", why.c_str());
        if (!command_line.port)
            std::fputs("orvane: Choose one with --port, or in the window's port dialog.\n", stderr);
        return 1;
    }
    const int status = app.exec();
    tell_published(run.publisher(), true);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    orvane::drop_idle_qt_remarks();
    const orvane::CommandLine command_line = orvane::read_command_line(argc, argv);
    StandardOutput standard_output;
    if (command_line.action == orvane::CommandLine::Action::Exit) {
        standard_output.write(command_line.output);
        std::fputs(command_line.error.c_str(), stderr);
        return standard_output.closed(command_line.exit_code);
    }
    if (command_line.action == orvane::CommandLine::Action::Headless)
        return standard_output.closed(run_headless(argc, argv, command_line));
    if (command_line.action == orvane::CommandLine::Action::Render) {
        // No window: the offscreen platform draws the same pixels on any machine, display or
        // not.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        // Each file's lines go out as it is done: a batch that is stopped keeps the report of
        // every file it finished. A signal lets the file in hand finish, whole.
        const orvane::QuitFlag quit;
        std::string out, err;
        TerminalProgress progress(isatty(fileno(stderr)) != 0);
        // Unknown (0) while a folder or a list is still to be read.
        const size_t total = orvane::RenderInputs(command_line.render).known_total();
        size_t done = 0;
        const auto print = [&] {
            if (!out.empty() || !err.empty())
                progress.clear();
            standard_output.write(out);
            std::fputs(err.c_str(), stderr);
            standard_output.flush();
            out.clear();
            err.clear();
        };
        const int status =
            orvane::run_render(command_line.render, command_line.display, out, err, [&] {
                print();
                progress.show(++done, total);
                return quit.signal() == 0;
            });
        print();
        progress.end();
        // The shell's status for a run ended by a signal.
        return standard_output.closed(quit.signal() != 0 ? 128 + quit.signal() : status);
    }
    // A mask that cannot be read ends the run before any window is looked for.
    std::optional<orvane::MaskSource> mask;
    if (!command_line.mask.isEmpty()) {
        std::string why;
        mask = orvane::mask_source_from_file(command_line.mask, why);
        if (!mask) {
            const std::string shown = orvane::line_safe_name(
                orvane::file_system_name(orvane::absolute_name(command_line.mask)).toStdString());
            std::fprintf(stderr, "orvane: Could not load the mask %s: %s.\n", shown.c_str(),
                         why.c_str());
            return 1;
        }
    }
    // Qt would abort (status 134) when it finds no display.
    if (const std::string why = orvane::why_no_display(); !why.empty()) {
        std::fprintf(stderr, "orvane: %s\n", why.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    orvane::Orvane window;
    window.port_this_run = command_line.port;
    orvane::KeptFrames& kept = *window.frame_tools->kept_frames;
    kept.set_history_frames(command_line.history);
    kept.set_stop_conditions(command_line.stop_when);
    window.frame_tools->set_limits(command_line.limits, false);
    if (!start_keeping(kept, command_line))
        return 1;
    // --frames N: acquisition stops, as SS, once N frames have come from the port. Queued, so
    // that the Nth is drawn and kept first, whatever else follows the acquisition.
    uint64_t frames_come = 0;
    if (command_line.frames)
        QObject::connect(
            &window.acquisition(), &orvane::Acquisition::frame_arrived, &window,
            [&window, &frames_come, n = *command_line.frames](const orvane::FramePtr& frame) {
                if (frame->reply() == orvane::Frame::Reply::Empty || ++frames_come != n)
                    return;
                QTimer::singleShot(0, &window, [&window] { window.acquisition().request_stop(); });
            });
    if (const std::string why = window.overlays().choose(command_line.display); !why.empty()) {
        const std::string shown = orvane::line_safe_name(
            orvane::file_system_name(orvane::absolute_name(command_line.display.reference))
                .toStdString());
        std::fprintf(stderr, "orvane: Could not load the reference %s: %s.\n", shown.c_str(),
                     why.c_str());
        return 1;
    }
    if (mask)
        window.frame_tools->set_mask(orvane::MaskChoice{mask->counts, mask->panel, mask->name,
                                                        command_line.tolerance, mask->ch1,
                                                        mask->ch2, false});
    window.describe_screen();
    window.frame_tools->display->show_choices();
    // SIGTERM, SIGINT and SIGHUP end the program as closing the window does: the port's lock
    // file goes with it.
    orvane::QuitSignals quit_signals([&window] { window.quit_program(); });
    // With ORVANE_QUIT_AFTER_LIVE_FRAME=<seconds> the program ends with status 0 once it has
    // drawn a live frame with both traces, or with 1 and the reason on stderr (the demo's check).
    std::unique_ptr<orvane::LiveFrameCheck> live_check;
    if (const int seconds = qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_LIVE_FRAME");
        seconds > 0)
        live_check = std::make_unique<orvane::LiveFrameCheck>(
            window, std::chrono::seconds(seconds),
            [&standard_output](int code, const std::string& message) {
                const std::string line = "orvane: " + message + "\n";
                if (code == 0)
                    standard_output.write(line);
                else
                    std::fputs(line.c_str(), stderr);
                QCoreApplication::exit(code);
            });
    if (!window.Form_Load())
        return standard_output.closed(live_check ? live_check->exit_code() : 0);
    std::unique_ptr<orvane::ControlPort> control_port;
    if (command_line.listen) {
        control_port = std::make_unique<orvane::ControlPort>(window);
        control_port->record_folder = command_line.record;
        control_port->log_file = command_line.log;
        const QString asked = command_line.listen->address.toString();
        if (const std::string why =
                control_port->listen(command_line.listen->address, command_line.listen->port);
            !why.empty()) {
            std::fprintf(stderr, "orvane: Could not listen on %s port %u: %s\n", qPrintable(asked),
                         unsigned{command_line.listen->port}, why.c_str());
            return 1;
        }
        // The port taken, for a script that asked for any (0).
        std::fprintf(stderr, "orvane: listening on %s port %u\n", qPrintable(asked),
                     unsigned{control_port->port()});
        std::fflush(stderr);
    }
    std::unique_ptr<orvane::FrameStream> frame_stream;
    if (command_line.stream || command_line.stream_to_stdout) {
        frame_stream = std::make_unique<orvane::FrameStream>(window);
        if (!start_streaming(*frame_stream, command_line))
            return 1;
    }
    QuitAfterFirstPaint quit_after_first_paint;
    if (qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_FIRST_FRAME") == 1)
        window.view()->installEventFilter(&quit_after_first_paint);
    // Without --trigger, the trigger as it was when the program last ended.
    if (!command_line.display.trigger)
        window.frame_tools->restore_trigger();
    window.show();
    // Once the window manager has placed the main window (its first paint): the windows beside
    // it are placed from where it is, and a window too big for its screen scrolls and is told of.
    // Placed before, they went beside where the program asked for it, not where it was put.
    RunOnFirstPaint beside_it([&window] {
        window.frame_tools->fit_to_screen();
        window.frame_tools->restore_open_windows();
        // With ORVANE_OPEN_FRAME_WINDOWS=1 the measurement, spectrum and XY windows open with
        // the main window, as their menu items open them, so that a script can measure what
        // following the frame costs; nothing else changes.
        if (qEnvironmentVariableIntValue("ORVANE_OPEN_FRAME_WINDOWS") == 1)
            for (QAction* open : {window.frame_tools->measurements, window.frame_tools->spectrum,
                                  window.frame_tools->xy})
                if (!open->isChecked())
                    open->trigger();
    });
    window.installEventFilter(&beside_it);
    // As a Load would, once the window is up: a refusal's message stands over it.
    if (!command_line.open_file.isEmpty())
        QTimer::singleShot(0, &window, [&window, file = command_line.open_file] {
            window.load_waveform_file(file);
        });
    const int ended = app.exec();
    // The stream gives standard output its flags back before it is closed.
    frame_stream.reset();
    const int status = standard_output.closed(ended);
    tell_published(kept.publisher());
    return status;
}
