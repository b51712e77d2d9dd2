#include "window/kept_frames.h"

#include "core/files/frame_message.h"
#include "core/frame/frame.h"
#include "platform/file_names.h"
#include "window/accessible_roles.h"
#include "window/frame_tools.h"
#include "window/log_window.h"
#include "window/orvane_form.h"
#include "window/stop_when_dialog.h"
#include "window/tool_window_keys.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace orvane {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

const QString kRecordText = QStringLiteral("&Record to folder...");
const QString kLogText = QStringLiteral("Lo&g to file...");
const QString kPublishText = QStringLiteral("P&ublish to broker...");

} // namespace

KeptFrames::KeptFrames(Orvane& window, FrameTools& tools)
    : QObject(&window), window_(window), tools_(tools),
      model_(new HistoryModel(kDefaultHistoryFrames, this)) {
    clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    choose_folder = [](QWidget* parent) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(
            parent, QStringLiteral("Record to folder"), QDir::currentPath());
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    };
    choose_log_file = [](QWidget* parent) -> std::optional<QString> {
        // A log chosen again is added to, never written over: no question to ask.
        const QString file = QFileDialog::getSaveFileName(
            parent, QStringLiteral("Log to file"),
            QDir::current().filePath(QStringLiteral("orvane-log.sqlite")),
            QStringLiteral("Frame logs (*.sqlite);;All files (*)"), nullptr,
            QFileDialog::DontConfirmOverwrite);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    choose_log_to_open = [](QWidget* parent) -> std::optional<QString> {
        const QString file =
            QFileDialog::getOpenFileName(parent, QStringLiteral("Open log"), QDir::currentPath(),
                                         QStringLiteral("Frame logs (*.sqlite);;All files (*)"));
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    exec_stop_when = [](StopWhenDialog& dialog) { dialog.exec(); };
    exec_publish = [](PublishDialog& dialog) { dialog.exec(); };
}

// The log's thread is ended first: it may be about to tell this object of a failure.
KeptFrames::~KeptFrames() {
    log_.reset();
}

void KeptFrames::add_actions(QMenu& menu) {
    history_action = menu.addAction(QStringLiteral("&History"));
    record_action = menu.addAction(kRecordText);
    record_action->setCheckable(true);
    log_action = menu.addAction(kLogText);
    log_action->setCheckable(true);
    publish_action = menu.addAction(kPublishText);
    publish_action->setCheckable(true);
    stop_when_action = menu.addAction(QStringLiteral("Stop &when..."));
    history_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    history_action->setShortcutContext(Qt::WindowShortcut);
    window_.addAction(history_action);
    connect(history_action, &QAction::triggered, this, [this] { open_history(); });
    // The check mark follows recording(), not the click: the click only asks.
    connect(record_action, &QAction::triggered, this, [this] { record_triggered(); });
    connect(log_action, &QAction::triggered, this, [this] { log_triggered(); });
    connect(publish_action, &QAction::triggered, this, [this] { publish_triggered(); });
    connect(stop_when_action, &QAction::triggered, this, [this] { stop_when_triggered(); });
    // Armed as soon as AR is chosen, stopped as soon as the run ends, not a frame later.
    connect(&window_, &Orvane::run_mode_changed, this, [this] {
        if (!conditions_.empty())
            show_stop_status();
    });
}

void KeptFrames::add_history_choice(HistoryChoice choice) {
    if (history_window_)
        history_window_->add_choice(choice);
    history_choices_.push_back(std::move(choice));
}

void KeptFrames::set_history_frames(std::size_t frames) {
    if (history_window_) {
        delete history_window_;
        history_window_ = nullptr;
    }
    delete model_;
    model_ = new HistoryModel(frames, this);
}

void KeptFrames::open_history() {
    if (!history_window_) {
        history_window_ = new HistoryWindow(*model_, &window_);
        give_tool_window_keys(*history_window_, tools_.window_keys());
        for (const HistoryChoice& c : history_choices_)
            history_window_->add_choice(c);
        history_window_->show_message = [this](const QString& title, const QString& text) {
            window_.tell(title, text);
        };
        history_window_->show_in_main_window = [this](const HistoryEntry& e) {
            show_entry_in_main_window(e);
        };
        history_window_->math_shown = [this] { return window_.math_shown(); };
        history_window_->open_log_file = [this] {
            const std::optional<QString> file = choose_log_to_open(history_window_);
            if (!file || file->isEmpty())
                return;
            if (const std::string why = open_log(*file); !why.empty())
                window_.show_message(QStringLiteral("Open log"),
                                     QStringLiteral("Could not open %1: %2")
                                         .arg(QFileInfo(*file).absoluteFilePath(), qs(why)));
        };
        history_window_->select_row(0);
        // Beside the main window where the screen has room, so that "Show in main window" is
        // seen to act; the list gives up width (it scrolls sideways) before anything leaves a
        // small screen, down to the arrival time and one value.
        // Polished first: the style's sizes come with it, and sizes taken before would change
        // as it is shown.
        history_window_->ensurePolished();
        history_window_->adjustSize();
        QTableView* list = history_window_->list();
        const int narrowest_list =
            list->horizontalHeader()->sectionSize(0) + list->horizontalHeader()->sectionSize(1) +
            list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth();
        const int narrowest =
            history_window_->frameGeometry().width() - list->width() + narrowest_list;
        list->setMinimumWidth(narrowest_list);
        history_window_->layout()->activate();
        tools_.place_tool(history_window_, narrowest);
    }
    history_window_->show();
    history_window_->raise();
    history_window_->activateWindow();
}

std::string KeptFrames::open_log(const QString& file) {
    std::string why;
    std::unique_ptr<LogModel> model = LogModel::open(QFileInfo(file).absoluteFilePath(), why);
    if (!model)
        return why;
    // One log at a time: the window of the last one gives way.
    if (log_window_)
        log_window_->close();
    auto* w = new LogWindow(std::move(model), &window_);
    log_window_ = w;
    if (window_.frame_tools)
        give_tool_window_keys(*w, window_.frame_tools->window_keys());
    w->show_message = [this](const QString& title, const QString& text) {
        window_.show_message(title, text);
    };
    w->show_in_main_window = [this](const HistoryEntry& e) { show_entry_in_main_window(e); };
    w->select_row(0);
    w->ensurePolished();
    w->adjustSize();
    if (window_.frame_tools)
        window_.frame_tools->place_tool(w);
    w->show();
    w->raise();
    w->activateWindow();
    return {};
}

std::string KeptFrames::start_recording(const QString& folder) {
    FrameRecorder recorder(absolute_name(folder));
    if (std::string why = recorder.start(); !why.empty())
        return why;
    recorder_ = std::move(recorder);
    if (record_action) {
        record_action->setChecked(true);
        record_action->setText(kRecordText);
        record_action->setStatusTip(QString());
        record_action->setToolTip(QString());
    }
    return {};
}

void KeptFrames::stop_recording() {
    recorder_.reset();
    if (record_action)
        record_action->setChecked(false);
}

std::string KeptFrames::start_logging(const QString& file) {
    std::string why;
    std::unique_ptr<FrameLogWriter> log =
        FrameLogWriter::open(QFileInfo(file).absoluteFilePath(), log_max_bytes_, why);
    if (!log)
        return why;
    // Looked at on this thread, where the menu and the notice are; a log stopped by then is
    // let alone.
    FrameLogWriter* const writer = log.get();
    log->on_failure = [this, writer] {
        QMetaObject::invokeMethod(
            this,
            [this, writer] {
                if (log_.get() == writer)
                    check_log();
            },
            Qt::QueuedConnection);
    };
    log_ = std::move(log);
    if (log_action) {
        log_action->setChecked(true);
        log_action->setText(kLogText);
        log_action->setStatusTip(QString());
        log_action->setToolTip(QString());
    }
    return {};
}

std::string KeptFrames::start_publishing(const MqttTarget& target, bool samples,
                                         std::size_t queue_limit, const QString& url) {
    auto publisher = std::make_unique<MqttPublisher>(target, queue_limit);
    if (std::string why = publisher->start(); !why.empty())
        return why;
    publisher_ = std::move(publisher);
    publish_samples_ = samples;
    publish_url_ = url.isEmpty() ? QStringLiteral("%1://%2:%3/%4")
                                       .arg(target.tls ? "mqtts" : "mqtt", qs(target.host))
                                       .arg(target.port)
                                       .arg(qs(target.topic))
                                 : url;
    // The client connects and reconnects on its own thread; what it meets is told here, on
    // the menu item, once a second.
    if (!publish_timer_) {
        publish_timer_ = new QTimer(this);
        publish_timer_->setInterval(1000);
        connect(publish_timer_, &QTimer::timeout, this, [this] { show_publish_state(); });
    }
    publish_timer_->start();
    show_publish_state();
    return {};
}

void KeptFrames::stop_publishing() {
    publisher_.reset();
    if (publish_timer_)
        publish_timer_->stop();
    show_publish_state();
}

void KeptFrames::show_publish_state() {
    if (!publish_action)
        return;
    publish_action->setChecked(publisher_ != nullptr);
    if (!publisher_) {
        publish_action->setText(kPublishText);
        publish_action->setToolTip(QString());
        publish_action->setStatusTip(QString());
        return;
    }
    const MqttPublisher& p = *publisher_;
    const bool connected = p.connected();
    const std::string problem = connected ? std::string() : p.last_problem();
    publish_action->setText(kPublishText + publish_state_suffix(connected, problem, p.dropped()));
    const QString text =
        publish_state_text(publish_url_, connected, problem, p.acknowledged(), p.dropped());
    publish_action->setToolTip(text);
    publish_action->setStatusTip(text);
}

void KeptFrames::finish_log_writes() {
    if (!log_)
        return;
    log_->wait_written();
    check_log();
}

void KeptFrames::check_log() {
    if (!log_)
        return;
    if (const std::string why = log_->failure(); !why.empty())
        logging_failed(why);
}

void KeptFrames::stop_logging() {
    log_.reset();
    if (log_action)
        log_action->setChecked(false);
}

void KeptFrames::set_stop_conditions(std::vector<StopCondition> conditions) {
    conditions_ = std::move(conditions);
    fired_by_.clear();
    show_stop_status();
}

bool KeptFrames::running() const {
    return window_.auto_running();
}

QString KeptFrames::stop_status() const {
    const bool running = this->running();
    return qs(stop_status_text(conditions_, running, fired_by_,
                               fired_by_.empty() ? std::string()
                                                 : arrival_text(fired_ms_).toStdString()));
}

ScreenNote KeptFrames::stop_note() const {
    const bool fired = !running() && !fired_by_.empty();
    return {stop_status().toStdString(), fired ? kStopFiredColour : kStopArmedColour};
}

void KeptFrames::show_stop_status() {
    const QString status = stop_status();
    if (stop_when_action)
        stop_when_action->setToolTip(
            status.isEmpty() ? QStringLiteral("Stop acquisition at a frame that meets a condition")
                             : status);
    // Heard on the run mode's buttons, where a screen reader user looks for why it stopped.
    window_.describe_run_mode(status);
    window_.describe_screen();
    window_.show_screen_notes();
}

void KeptFrames::frame_shown(const Frame& shown, const std::string& outside_limits,
                             const std::optional<MaskVerdict>& mask) {
    if (putting_back_)
        return;
    // Averaging shows a mean; what is kept and recorded is the frame as the instrument sent it.
    const Frame& frame = shown.as_received();
    const bool from_port = frame.source.isEmpty();
    // A read that brought nothing is no frame: kept, it would fill the history and the recording
    // folder with a flat line a second while the cable is out or the instrument is off.
    if (from_port && frame.reply() == Frame::Reply::Empty)
        return;
    const bool keeping = model_->history().capacity() > 0;
    if (!keeping && !recorder_ && !log_ && !publisher_ && conditions_.empty())
        return;
    HistoryEntry entry;
    entry.arrival_ms = clock();
    // With the settings the instrument made it with, which a click since may have changed.
    WaveformSnapshot snapshot = window_.waveform_snapshot(frame, true);
    entry.trigger = shown.trigger;
    // A reply cut short or still on the line is drawn, but its measurements describe no signal:
    // stopping on it would stop on a loose cable.
    const bool may_stop = from_port && frame.raw.whole && !conditions_.empty();
    const bool logged = from_port && (log_ || publisher_);
    if (may_stop || logged) {
        // The frame is decoded already: measured from it, not from its text again.
        const FrameSamples f = frame.samples();
        entry.set_measurements(measure_channel(f.ch1, f.Tbase_scale),
                               measure_channel(f.ch2, f.Tbase_scale));
    }
    const StopCondition* met =
        may_stop ? first_condition_met(conditions_, entry.ch1(), entry.ch2()) : nullptr;
    if (met)
        entry.stopped_by = met->text;
    entry.outside_limits = outside_limits;
    if (mask)
        entry.mask = std::make_shared<const MaskVerdict>(*mask);

    std::optional<FrameRecorder::Written> failed;
    if (from_port && recorder_) {
        FrameRecorder::Written w = recorder_->record(snapshot, entry.arrival_ms);
        if (!w.why.empty())
            failed = std::move(w);
    }
    if (logged) {
        LoggedFrame logged_frame{entry.arrival_ms, snapshot, frame.raw.whole, entry.ch1(),
                                 entry.ch2()};
        // Both handed over at once: the client's own thread talks to the broker, the log's
        // waits for the disk.
        if (publisher_)
            publisher_->publish(frame_message(logged_frame, publish_samples_));
        if (log_)
            log_->add(std::move(logged_frame));
    }
    // The stop is told with the time the History shows for the frame that met it.
    const int64_t arrived = entry.arrival_ms;
    // Kept before anything is told, so that whatever runs meanwhile comes after it.
    if (keeping) {
        entry.set_snapshot(std::move(snapshot), frame.raw);
        model_->add(std::move(entry));
    }
    if (failed)
        recording_failed(*failed);
    // A failure the log's thread met since the last frame, told now if its own word has not
    // come yet.
    check_log();
    if (may_stop) {
        fired_by_ = met ? met->text : std::string();
        fired_ms_ = arrived;
    }
    if (met)
        window_.acquisition().request_stop();
    if (!conditions_.empty())
        show_stop_status();
}

void KeptFrames::recording_failed(const FrameRecorder::Written& w) {
    const QString text =
        QStringLiteral("Recording to %1 stopped: could not write %2: %3. Acquisition and the "
                       "history go on.")
            .arg(recorder_->folder(), w.path.mid(w.path.lastIndexOf(u'/') + 1), qs(w.why));
    stop_recording();
    tell_stopped(*record_action, kRecordText, w.why, text, failure_notice_);
}

void KeptFrames::logging_failed(const std::string& why) {
    const QString text =
        QStringLiteral("Logging to %1 stopped: %2. Acquisition and the history go on.")
            .arg(log_->path(), qs(why));
    stop_logging();
    tell_stopped(*log_action, kLogText, why, text, log_failure_notice_);
}

void KeptFrames::tell_stopped(QAction& action, const QString& item, const std::string& why,
                              const QString& text, QPointer<QMessageBox>& notice) {
    // The menu item keeps saying it for whoever opens the menu or reads it out later.
    action.setText(QStringLiteral("%1 (stopped: %2)").arg(item, qs(why)));
    action.setStatusTip(text);
    action.setToolTip(text);
    // Told without waiting for an answer: a box that waited would hold the cycle that found the
    // fault, and an unattended run with it, until someone came by to click it.
    if (!notice) {
        notice = new QMessageBox(QMessageBox::Warning, QString(item).remove(u'&').chopped(3),
                                 QString(), QMessageBox::Ok, &window_);
        notice->setWindowModality(Qt::NonModal);
        notice->setAttribute(Qt::WA_DeleteOnClose);
    }
    notice->setText(text);
    notice->show();
}

void KeptFrames::record_triggered() {
    if (recorder_) {
        stop_recording();
        return;
    }
    record_action->setChecked(false);
    const std::optional<QString> folder = choose_folder(&window_);
    if (!folder || folder->isEmpty())
        return;
    if (const std::string why = start_recording(*folder); !why.empty())
        window_.tell(
            QStringLiteral("Record to folder"),
            QStringLiteral("Could not record to %1: %2").arg(absolute_name(*folder), qs(why)));
}

void KeptFrames::log_triggered() {
    if (log_) {
        stop_logging();
        return;
    }
    log_action->setChecked(false);
    const std::optional<QString> file = choose_log_file(&window_);
    if (!file || file->isEmpty())
        return;
    if (const std::string why = start_logging(*file); !why.empty())
        window_.tell(QStringLiteral("Log to file"),
                     QStringLiteral("Could not log to %1: %2")
                         .arg(QFileInfo(*file).absoluteFilePath(), qs(why)));
}

void KeptFrames::publish_triggered() {
    if (publisher_) {
        stop_publishing();
        return;
    }
    publish_action->setChecked(false);
    PublishDialog dialog(publish_choice_, &window_);
    exec_publish(dialog);
    if (dialog.result() != QDialog::Accepted)
        return;
    publish_choice_ = dialog.choice();
    if (const std::string why =
            start_publishing(dialog.target(), publish_choice_.samples, 1000, publish_choice_.url);
        !why.empty())
        window_.show_message(
            QStringLiteral("Publish to broker"),
            QStringLiteral("Could not publish to %1: %2").arg(publish_choice_.url, qs(why)));
}

void KeptFrames::stop_when_triggered() {
    StopWhenDialog dialog(conditions_, &window_);
    exec_stop_when(dialog);
    if (dialog.result() == QDialog::Accepted)
        set_stop_conditions(dialog.conditions());
}

void KeptFrames::show_entry_in_main_window(const HistoryEntry& e) {
    putting_back_ = true;
    window_.show_waveform(e.snapshot(),
                          QStringLiteral("History: ") +
                              QDateTime::fromMSecsSinceEpoch(e.arrival_ms, Qt::LocalTime)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                          QString());
    putting_back_ = false;
}

} // namespace orvane
