#pragma once
// What the window keeps of the frames it shows: the history (and its window), the recording
// into a folder, and the conditions that stop the acquisition. Each frame drawn comes through
// frame_shown() once; a frame put back from the history is not kept a second time.

#include "core/analysis/stop_condition.h"
#include "core/files/frame_log.h"
#include "core/files/frame_log_writer.h"
#include "core/files/frame_recording.h"
#include "drawing/screen_notes.h"
#include "platform/mqtt_publisher.h"
#include "window/history_window.h"
#include "window/log_window.h"
#include "window/publish_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMessageBox;
class QTimer;

namespace orvane {

class FrameTools;
class Orvane;
class StopWhenDialog;
struct Frame;

class KeptFrames : public QObject {
    Q_OBJECT
  public:
    // `tools`: the screen's menu these live in, which places the History and gives it the
    // window keys.
    KeptFrames(Orvane& window, FrameTools& tools);
    ~KeptFrames() override;

    // Puts "History" (also Ctrl+H on the main window), "Record to folder...", "Log to file...",
    // "Publish to broker..." and "Stop when..." into the screen's menu.
    void add_actions(QMenu& menu);
    QAction* history_action = nullptr;
    QAction* record_action = nullptr;  // checked while recording
    QAction* log_action = nullptr;     // checked while logging
    QAction* publish_action = nullptr; // checked while publishing; says how it goes
    QAction* stop_when_action = nullptr;

    // Keeps the newest `frames` from now on; what was kept goes.
    void set_history_frames(std::size_t frames);
    HistoryModel& history() { return *model_; }
    // Null until first opened.
    HistoryWindow* history_window() const { return history_window_; }
    void open_history();
    // A further choice of the History's Show (triggered frames, failed limits...), there from
    // the window's first opening on.
    void add_history_choice(HistoryChoice choice);
    // A frame log in a window of its own (the History's Open log...), read only, also while it
    // is written; empty when it opened, else why not. Null until one is open.
    std::string open_log(const QString& file);
    LogWindow* log_window() const { return log_window_; }

    // Empty when the recording began, else why not (the folder is not one, cannot be made).
    std::string start_recording(const QString& folder);
    void stop_recording();
    bool recording() const { return recorder_.has_value(); }

    // Empty when the log began, else why not (a file that is no frame log, no permission).
    // A log started later from the menu keeps to the bound set here (0: none).
    std::string start_logging(const QString& file);
    void stop_logging();
    bool logging() const { return log_ != nullptr; }
    void set_log_bound(int64_t max_bytes) { log_max_bytes_ = max_bytes; }
    // The log is written on a thread of its own; this waits until the frames handed to it are
    // in the file, and tells a failure it met, as the next frame would (tests, the end of a
    // run without a window).
    void finish_log_writes();

    // Each new frame from the port as one message to the broker (with its samples when asked);
    // empty when the client began, else why not. The broker need not be up yet. `url` is how
    // the menu item's tooltip names the broker (a password never is in it).
    std::string start_publishing(const MqttTarget& target, bool samples,
                                 std::size_t queue_limit = 1000, const QString& url = {});
    void stop_publishing();
    const MqttPublisher* publisher() const { return publisher_.get(); }

    void set_stop_conditions(std::vector<StopCondition> conditions);
    const std::vector<StopCondition>& stop_conditions() const { return conditions_; }
    // Armed, fired, or nothing to say (stop_status_text), for the screen, the Stop when...
    // entry's tooltip and the run mode's accessible description.
    QString stop_status() const;
    ScreenNote stop_note() const;

    // After every frame drawn: a cycle, a single sweep, a load.
    // `outside_limits`: the limits the frame broke, as written, for the History to tell; `mask`:
    // what holding it to the mask found.
    void frame_shown(const Frame& frame, const std::string& outside_limits = {},
                     const std::optional<MaskVerdict>& mask = std::nullopt);

    // Tests replace these.
    std::function<int64_t()> clock;
    std::function<std::optional<QString>(QWidget* parent)> choose_folder;
    std::function<std::optional<QString>(QWidget* parent)> choose_log_file;
    std::function<std::optional<QString>(QWidget* parent)> choose_log_to_open;
    std::function<void(StopWhenDialog&)> exec_stop_when;
    std::function<void(PublishDialog&)> exec_publish;
    // The menu item's text and tooltip from the client's state, as the timer does each second.
    void show_publish_state();

  private:
    void record_triggered();
    void recording_failed(const FrameRecorder::Written& w);
    void log_triggered();
    void logging_failed(const std::string& why);
    // The menu item says why it stopped, and a notice that waits for no click tells it once.
    void tell_stopped(QAction& action, const QString& item, const std::string& why,
                      const QString& text, QPointer<QMessageBox>& notice);
    void publish_triggered();
    void stop_when_triggered();
    void show_entry_in_main_window(const HistoryEntry& entry);
    void show_stop_status();
    bool running() const; // in AR

    Orvane& window_;
    FrameTools& tools_;
    HistoryModel* model_ = nullptr;
    HistoryWindow* history_window_ = nullptr;
    QPointer<LogWindow> log_window_;
    std::optional<FrameRecorder> recorder_;
    QPointer<QMessageBox> failure_notice_; // while it is up
    // Told by the log's thread; looks at the log on this one.
    void check_log();
    std::unique_ptr<FrameLogWriter> log_;
    QPointer<QMessageBox> log_failure_notice_;
    int64_t log_max_bytes_ = 0;
    std::unique_ptr<MqttPublisher> publisher_;
    bool publish_samples_ = false;
    QString publish_url_;
    PublishChoice publish_choice_;
    QTimer* publish_timer_ = nullptr;
    std::vector<StopCondition> conditions_;
    std::vector<HistoryChoice> history_choices_;
    // The condition the last frame from the port met, and when it came; empty once one met none.
    std::string fired_by_;
    int64_t fired_ms_ = 0;
    bool putting_back_ = false;
};

} // namespace orvane
