#include "app/headless_run.h"

#include "core/analysis/measurements.h"
#include "core/files/file_name_text.h"
#include "core/files/frame_message.h"
#include "core/panel/start_up.h"
#include "platform/file_names.h"

#include <QFileInfo>
#include <QMetaObject>

#include <utility>

namespace orvane {

namespace {

// A name as a line on a terminal or in a journal shows it, byte for byte where it can.
std::string shown_name(const QString& name) {
    return line_safe_name(file_system_name(name).toStdString());
}

} // namespace

HeadlessRun::HeadlessRun(std::unique_ptr<MSComm> port) : acquisition_(std::move(port)) {
    acquisition_.panel_now = [this] {
        const StartUpControls c;
        return PanelNow{model_.settings(), model_.options(),
                        ScreenTraces{model_.selection().mode, c.Vposch1, c.Vposch2}};
    };
    connect(&acquisition_, &Acquisition::frame_arrived, this, [this](const FramePtr& frame) {
        note_reply(*frame);
        trigger_.take(frame);
    });
    connect(&trigger_, &FrameStage::frame_ready, this, [this](const FramePtr& f) { keep(f); });
    // Called once the stage has handed the frame on, and so after it was kept.
    trigger_.stop = [this] {
        if (!ended_)
            end(0, "the trigger's single frame came at " + log_time_text(last_arrival_ms_) + "; " +
                       kept_text());
    };
    connect(&acquisition_, &Acquisition::port_state_changed, this,
            [this] { port_state_changed(); });
}

HeadlessRun::~HeadlessRun() {
    acquisition_.quit();
    // The log's thread first: it may be about to tell this object of a failure.
    log_.reset();
}

std::string HeadlessRun::start_recording(const QString& folder) {
    FrameRecorder recorder(absolute_name(folder));
    if (std::string why = recorder.start(); !why.empty())
        return why;
    recorder_ = std::move(recorder);
    return {};
}

std::string HeadlessRun::start_logging(const QString& file) {
    std::string why;
    log_ = FrameLogWriter::open(QFileInfo(file).absoluteFilePath(), log_max_bytes_, why);
    if (!log_)
        return why;
    // Told on the log's thread, looked at on this one.
    log_->on_failure = [this] {
        QMetaObject::invokeMethod(
            this, [this] { check_log(); }, Qt::QueuedConnection);
    };
    return {};
}

void HeadlessRun::check_log() {
    if (!log_ || ended_)
        return;
    const std::string why = log_->failure();
    if (why.empty())
        return;
    if (tell)
        tell("Logging to " + shown_name(log_->path()) + " stopped: " + why + ".");
    log_.reset();
    failed_ = true;
    if (!keeping_anything())
        end(1, "nothing is left to keep the frames in; " + kept_text());
}

std::string HeadlessRun::start_publishing(const MqttTarget& target, bool samples,
                                          std::size_t queue_limit) {
    auto publisher = std::make_unique<MqttPublisher>(target, queue_limit);
    if (std::string why = publisher->start(); !why.empty())
        return why;
    publisher_ = std::move(publisher);
    publish_samples_ = samples;
    return {};
}

void HeadlessRun::set_stop_conditions(std::vector<StopCondition> conditions) {
    conditions_ = std::move(conditions);
}

void HeadlessRun::set_trigger(const std::optional<TriggerSettings>& trigger) {
    trigger_.set(trigger);
}

std::string HeadlessRun::start(std::optional<int> this_run, const QString& settings_path) {
    MSComm& port = acquisition_.port();
    // As the window's start-up: the port is chosen and opened with the cycle standing still.
    acquisition_.set_changing_port(true);
    std::optional<QString> caption;
    std::string failure = choose_start_port(port, this_run, settings_path, caption);
    if (failure.empty())
        if (const PortStatus opened = port.setPortOpen(true); !opened)
            failure = acquisition_.failure_text(opened.reason);
    acquisition_.set_changing_port(false);
    if (!failure.empty())
        return failure;
    acquisition_.set_lost(false);
    port.setInputLen(0);
    const PanelEffect effect = select_start_up_options(model_);
    for (const std::string& command : effect.sent)
        port.Output(command);
    acquisition_.timer().setInterval(model_.settings().Tbase_interval);
    if (tell)
        tell("acquiring from COM" + std::to_string(port.CommPort()) + " (" + port.DeviceName() +
             ") every " + std::to_string(model_.settings().Tbase_interval) + " ms");
    // As AR does: the first request one interval from now.
    acquisition_.timer().setEnabled(true);
    return {};
}

void HeadlessRun::quit() {
    end(0, "ended by a signal; " + kept_text());
}

void HeadlessRun::keep(const FramePtr& shown) {
    if (ended_)
        return;
    const Frame& frame = shown->as_received();
    // A read that brought nothing is no frame (the cable is out, the instrument is off).
    if (frame.reply() == Frame::Reply::Empty)
        return;
    ++kept_;
    last_arrival_ms_ = frame.arrival_ms;
    const WaveformSnapshot snapshot = start_up_snapshot(frame);
    const bool may_stop = frame.raw.whole && !conditions_.empty();
    const bool measured = may_stop || log_ || publisher_;
    Measurements ch1, ch2;
    if (measured) {
        const FrameSamples f = frame.samples();
        ch1 = measure_channel(f.ch1, f.Tbase_scale);
        ch2 = measure_channel(f.ch2, f.Tbase_scale);
    }
    if (recorder_) {
        const FrameRecorder::Written w = recorder_->record(snapshot, frame.arrival_ms);
        if (!w.why.empty()) {
            if (tell)
                tell("Recording to " + shown_name(recorder_->folder()) +
                     " stopped: could not write " + shown_name(QFileInfo(w.path).fileName()) +
                     ": " + w.why + ".");
            recorder_.reset();
            failed_ = true;
        }
    }
    if (log_ || publisher_) {
        LoggedFrame logged{frame.arrival_ms, snapshot, frame.raw.whole, ch1, ch2};
        // Both handed over at once: the broker's client and the log each have a thread.
        if (publisher_)
            publisher_->publish(frame_message(logged, publish_samples_));
        if (log_)
            log_->add(std::move(logged));
    }
    if (on_kept)
        on_kept(shown);
    // A failure the log met since the last frame, if its own word has not come yet.
    check_log();
    if (ended_)
        return;
    if (failed_ && !keeping_anything())
        return end(1, "nothing is left to keep the frames in; " + kept_text());
    if (const StopCondition* met = may_stop ? first_condition_met(conditions_, ch1, ch2) : nullptr)
        return end(
            0, stop_status_text(conditions_, false, met->text, log_time_text(frame.arrival_ms)) +
                   "; " + kept_text());
    if (frame_limit_ && kept_ >= *frame_limit_)
        return end(0, kept_text());
}

std::string HeadlessRun::kept_text() const {
    return std::to_string(kept_) + (kept_ == 1 ? " frame kept" : " frames kept");
}

void HeadlessRun::note_reply(const Frame& frame) {
    // The first read comes before any reply could: five are a few seconds of silence.
    constexpr int kQuietReads = 5;
    if (frame.reply() != Frame::Reply::Empty) {
        empty_reads_ = 0;
        if (std::exchange(told_quiet_, false) && tell)
            tell(acquisition_.failure_text("frames come again"));
        return;
    }
    // A lost port is told as such.
    if (acquisition_.lost() || ++empty_reads_ != kQuietReads || !tell)
        return;
    told_quiet_ = true;
    tell(acquisition_.failure_text("no reply to the last " + std::to_string(kQuietReads) +
                                   " requests; is the instrument on, and set to 115200 bit/s?"));
}

void HeadlessRun::port_state_changed() {
    if (!tell || ended_)
        return;
    if (acquisition_.lost())
        tell(acquisition_.lost_reason() + "; looking for it again every second");
    else
        tell(acquisition_.failure_text("back; acquisition goes on"));
}

void HeadlessRun::end(int status, const std::string& why) {
    if (ended_)
        return;
    ended_ = true;
    acquisition_.quit();
    // Closed now, whole: the program's end may be a while off behind the broker's goodbye. A
    // frame the log could not take is told, and the run is no success.
    if (log_) {
        log_->wait_written();
        if (const std::string failed = log_->failure(); !failed.empty()) {
            if (tell)
                tell("Logging to " + shown_name(log_->path()) + " stopped: " + failed + ".");
            failed_ = true;
        }
    }
    log_.reset();
    recorder_.reset();
    // What waits goes to the broker first, so that the counts told at the end are final.
    if (publisher_)
        publisher_->finish();
    if (tell)
        tell(why);
    if (ended)
        ended(failed_ ? 1 : status);
}

} // namespace orvane
