#pragma once
// The acquisition with no window and no display, for a computer left at a bench: the port opened
// as the window's start-up opens it, the instrument told what the front panel tells it at
// start-up, and each frame from the port recorded, logged and published as the window would
// keep it, until a stop condition, the trigger's single frame, a number of frames or a signal
// ends the run. Nothing here makes a widget: a plain QCoreApplication runs it.

#include "core/analysis/stop_condition.h"
#include "core/files/frame_log.h"
#include "core/files/frame_log_writer.h"
#include "core/files/frame_recording.h"
#include "core/frame/trigger.h"
#include "core/panel/panel_model.h"
#include "platform/mqtt_publisher.h"
#include "window/acquisition.h"
#include "window/screen_overlays.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class HeadlessRun : public QObject {
  public:
    explicit HeadlessRun(std::unique_ptr<MSComm> port);
    ~HeadlessRun() override;

    // As the window's: empty when begun, else why not.
    std::string start_recording(const QString& folder);
    void set_log_bound(int64_t max_bytes) { log_max_bytes_ = max_bytes; }
    std::string start_logging(const QString& file);
    std::string start_publishing(const MqttTarget& target, bool samples,
                                 std::size_t queue_limit = 1000);
    MqttPublisher* publisher() const { return publisher_.get(); }

    void set_stop_conditions(std::vector<StopCondition> conditions);
    // Auto keeps every frame, aligned; Normal only those with the edge; Single the first with
    // it, and then the run ends.
    void set_trigger(const std::optional<TriggerSettings>& trigger);
    // The run ends once this many frames have been kept.
    void set_frame_limit(std::optional<uint64_t> frames) { frame_limit_ = frames; }

    // Opens the port (`this_run`, else the one the settings file names), tells the instrument
    // the start-up settings and starts the cycle. Empty when running, else why the port would
    // not open, in the words the window's port dialog uses.
    std::string start(std::optional<int> this_run, const QString& settings_path);
    // Ends the run now, as a signal asks: what was kept stays whole.
    void quit();

    // Each frame kept, as the trigger handed it on, for whoever else follows the frames (the
    // frame stream).
    std::function<void(const FramePtr& frame)> on_kept;
    // Each line the run has to tell (the program writes them to stderr).
    std::function<void(const std::string& line)> tell;
    // Called once, when the run is over, with the program's exit status: 0 when it ended as
    // asked, 1 when something it was keeping the frames in failed on the way.
    std::function<void(int status)> ended;

    Acquisition& acquisition() { return acquisition_; }
    uint64_t frames_kept() const { return kept_; }

  private:
    void keep(const FramePtr& shown);
    void port_state_changed();
    // Says so once when the instrument has answered none of the last few requests (off, another
    // device, another speed), and again once frames come.
    void note_reply(const Frame& frame);
    // Tells a failure the log's thread met, and stops the log; with nothing left to keep the
    // frames in, the run ends.
    void check_log();
    bool keeping_anything() const { return recorder_ || log_ || publisher_ || on_kept; }
    void end(int status, const std::string& why);
    std::string kept_text() const;

    Acquisition acquisition_;
    TriggerStage trigger_;
    PanelModel model_;
    std::optional<FrameRecorder> recorder_;
    std::unique_ptr<FrameLogWriter> log_;
    int64_t log_max_bytes_ = 0;
    std::unique_ptr<MqttPublisher> publisher_;
    bool publish_samples_ = false;
    std::vector<StopCondition> conditions_;
    std::optional<uint64_t> frame_limit_;
    uint64_t kept_ = 0;
    int empty_reads_ = 0;
    bool told_quiet_ = false;
    int64_t last_arrival_ms_ = 0;
    bool failed_ = false; // something the frames were kept in stopped on a failure
    bool ended_ = false;
};

} // namespace orvane
