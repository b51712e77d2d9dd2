#pragma once
// The acquisition timer of the form: an interval in milliseconds, started and stopped by the
// run-mode controls. Ticks come from the event loop between handlers and never pile up.

#include <QObject>
#include <QTimer>

#include <functional>

namespace orvane {

class Timer {
  public:
    Timer();
    void setInterval(int ms) { timer_.setInterval(ms); }
    int Interval() const { return timer_.interval(); }
    void setEnabled(bool on);
    bool Enabled() const { return timer_.isActive(); }

    std::function<void()> on_tick;

  private:
    QTimer timer_;
};

} // namespace orvane
