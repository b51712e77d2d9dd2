#include "window/acquisition.h"

#include "core/files/settings_file.h"
#include "core/panel/front_panel.h"

#include <QDateTime>

#include <utility>

namespace orvane {

Acquisition::Acquisition(std::unique_ptr<MSComm> port, QObject* parent)
    : QObject(parent), port_(std::move(port)) {
    clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    timer_.setEnabled(false);
    timer_.setInterval(720);
    timer_.on_tick = [this] {
        cycle();
        // While the port is lost the tick also looks for it, after its own work, and the search
        // counts its second from there: one wake-up a cycle instead of two. The search still
        // looks by itself whenever a second passes without a tick (a slow time base, SS).
        if (port_search_.Enabled()) {
            port_search_.setEnabled(true);
            look_for_lost_port();
        }
    };
    port_->on_lost = [this](const std::string& reason) { on_lost(reason); };
    port_search_.setInterval(1000);
    port_search_.on_tick = [this] { look_for_lost_port(); };
}

Acquisition::~Acquisition() {
    timer_.setEnabled(false);
    port_search_.setEnabled(false);
}

void Acquisition::cycle() {
    port_->Output(std::string_view(&kFrameRequest, 1));
    PanelNow now = panel_now ? panel_now() : PanelNow{};
    if (between_request_and_read)
        between_request_and_read();
    std::string reply = port_->Input();
    // The reply answers the request before this one, made before any click since.
    const PanelNow& made_with = requested_ ? *requested_ : now;
    auto frame =
        std::make_shared<Frame>(decoded_frame(std::move(reply), made_with.panel, now.traces));
    frame->options = made_with.options;
    frame->request_mode = made_with.traces.mode;
    frame->arrival_ms = clock();
    requested_ = std::move(now);
    emit frame_arrived(std::move(frame));
}

void Acquisition::forget_request() {
    requested_.reset();
}

void Acquisition::request_stop() {
    timer_.setEnabled(false);
    emit stopped();
}

std::string Acquisition::failure_text(const std::string& reason) const {
    return "COM" + std::to_string(port_->CommPort()) + " (" + port_->DeviceName() + "): " + reason;
}

void Acquisition::set_lost(bool lost, const std::string& reason) {
    lost_ = lost;
    if (lost)
        lost_reason_ = reason;
    else
        forget_request();
}

void Acquisition::quit() {
    quitting_ = true;
    timer_.setEnabled(false);
    port_search_.setEnabled(false);
}

void Acquisition::on_lost(const std::string& reason) {
    // The port being left is no loss; the port being chosen is checked by the change itself.
    if (changing_port_ || quitting_)
        return;
    lost_ = true;
    lost_reason_ = failure_text(reason);
    port_search_.setEnabled(true);
    emit port_state_changed();
}

// Opened as a port change opens it, but the run mode stays the user's: the timer has gone on (or
// stood still, in one-shot) all along.
void Acquisition::look_for_lost_port() {
    if (!lost_ || changing_port_) {
        port_search_.setEnabled(false);
        return;
    }
    const PortStatus opened = port_->reopen();
    if (!opened) {
        // An empty reason: not back yet, and the loss itself stays the news.
        if (!opened.reason.empty() && failure_text(opened.reason) != lost_reason_) {
            lost_reason_ = failure_text(opened.reason);
            emit port_state_changed();
        }
        return;
    }
    port_search_.setEnabled(false);
    lost_ = false;
    forget_request();
    emit port_state_changed();
    // The instrument may have been power-cycled and come back in its own defaults.
    const PanelSettings p = panel_now ? panel_now().panel : PanelSettings{};
    for (const std::string* cmd :
         {&p.Ch1_vdiv_cmd, &p.Ch2_vdiv_cmd, &p.Ch1_inmode_cmd, &p.Ch2_inmode_cmd, &p.Tbase_cmd})
        port_->Output(*cmd);
}

std::string choose_start_port(MSComm& port, std::optional<int> this_run,
                              const QString& settings_path, std::optional<QString>& caption) {
    if (this_run) {
        // Given on the command line: used as "EXIT" in the dialog would, the file left alone.
        caption = QString::number(*this_run);
        if (const PortStatus set = port.setCommPort(*this_run); !set)
            return "--port: " + set.reason;
        return {};
    }
    const SettingsRead settings = read_settings_file(settings_path);
    if (!settings.opened)
        return "No port chosen yet (" + settings_path.toStdString() + ": " + settings.error + ")";
    caption =
        QString::fromLatin1(settings.line.data(), static_cast<qsizetype>(settings.line.size()));
    const std::optional<int> n = port_number_from_line(settings.line);
    if (!n)
        return settings_path.toStdString() + ": the port number is out of range";
    if (const PortStatus set = port.setCommPort(*n); !set)
        return settings_path.toStdString() + ": " + set.reason;
    return {};
}

} // namespace orvane
