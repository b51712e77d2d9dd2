#pragma once
// The acquisition: the port, the cycle's timer, the cycle itself and the search for a lost port.
// Each cycle becomes one Frame, announced once by frame_arrived to whoever follows; nothing here
// knows the window. Stages between the acquisition and the screen (averaging, a trigger) take a
// frame and hand on what follows from it.

#include "core/frame/frame.h"
#include "platform/serial_port.h"
#include "platform/timer.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// What the front panel stands at: what a request is made with, and what a reply is drawn with.
struct PanelNow {
    PanelSettings panel;
    std::array<bool, kWaveformOptionCount> options{};
    ScreenTraces traces;
};

class Acquisition : public QObject {
    Q_OBJECT
  public:
    explicit Acquisition(std::unique_ptr<MSComm> port, QObject* parent = nullptr);
    ~Acquisition() override;

    MSComm& port() const { return *port_; }
    // Runs the cycle at the time base's pace while continuous acquisition is on.
    Timer& timer() { return timer_; }
    const Timer& timer() const { return timer_; }
    // Runs only while the port is lost, whatever the run mode: the cycle's timer stands still in
    // one-shot and after a load, and ticks at the time base's pace (up to 2.5 s).
    Timer& port_search() { return port_search_; }
    const Timer& port_search() const { return port_search_; }

    // Where the settings come from; unset, a frame carries default ones.
    std::function<PanelNow()> panel_now;
    // Runs between the request and the read (the window redraws its readouts there).
    std::function<void()> between_request_and_read;
    // When a frame is read; tests replace it.
    std::function<int64_t()> clock;

    // One cycle: the request goes out, then the reply to the request before is read without
    // waiting (a reply still on the line is read by the next cycle) and announced.
    void cycle();
    // The reply that comes next answers a request made now, with the settings of now: after a
    // port opened again, or a frame from elsewhere.
    void forget_request();

    // Ends continuous acquisition, as a click on one-shot does; `stopped` tells the window.
    void request_stop();

    // --- the port's state -------------------------------------------------------------------
    bool lost() const { return lost_; }
    const std::string& lost_reason() const { return lost_reason_; }
    // "COM3 (/dev/ttyUSB0): reason".
    std::string failure_text(const std::string& reason) const;
    // A port change (start-up's choice, or Com) runs from its first step to the port it opens
    // with both timers stopped, and a loss reported meanwhile is dropped: it is the old port's,
    // or the new one's, whose opening the change checks itself. The hang-up look (in the port)
    // reports only the port that is open. The search runs only while a port is lost and no
    // change is under way, and stops once it has opened the port.
    void set_changing_port(bool changing) { changing_port_ = changing; }
    // What a port change found: the port open, or lost with why.
    void set_lost(bool lost, const std::string& reason = {});
    // Ends every tick for good: the program is going.
    void quit();
    // While the port is lost: opens it again if its device is back, and then tells the
    // instrument the front panel's settings.
    void look_for_lost_port();

  signals:
    void frame_arrived(const orvane::FramePtr& frame);
    void stopped();
    // The port was lost or found again, or why it is lost changed.
    void port_state_changed();

  private:
    void on_lost(const std::string& reason);

    std::unique_ptr<MSComm> port_;
    Timer timer_;
    Timer port_search_;
    // What the request still unanswered was made with.
    std::optional<PanelNow> requested_;
    bool quitting_ = false;
    bool lost_ = false;
    std::string lost_reason_;
    bool changing_port_ = false;
};

// The port a start opens: `this_run` (--port) when given, else the number in the settings file.
// Empty when the port took the number, else why not, in the words the port dialog shows.
// `caption` gets what the port button shows: the number, or the file's line as it stands.
std::string choose_start_port(MSComm& port, std::optional<int> this_run,
                              const QString& settings_path, std::optional<QString>& caption);

// A stage between the acquisition and the screen: it takes each frame and hands on, by
// frame_ready, what follows from it: the same frame, another one, or none yet.
class FrameStage : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual void take(const FramePtr& frame) = 0;

  signals:
    void frame_ready(const orvane::FramePtr& frame);
};

} // namespace orvane
