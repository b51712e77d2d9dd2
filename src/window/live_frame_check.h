#pragma once
// Watches a window until it has drawn its first live frame with both traces, or until it is
// clear that it will not. Scripts (the demo's check mode) use it to prove that the whole chain
// works, port, instrument, decoding and drawing, without anyone looking at the screen.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

namespace orvane {

class Orvane;
struct Frame;

class LiveFrameCheck : public QObject {
  public:
    // `finished` is called once: with 0 and what was seen once the frame has been painted, or
    // with 1 and the reason when the port dialog comes up (nobody would answer it) or no live
    // frame was drawn within `timeout` of the event loop's start.
    using Finished = std::function<void(int code, const std::string& message)>;
    LiveFrameCheck(Orvane& window, std::chrono::milliseconds timeout, Finished finished);

    bool is_finished() const { return finished_; }
    int exit_code() const { return exit_code_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void after_tick(const Frame& frame);
    void finish(int code, const std::string& message);

    Orvane& window_;
    Finished on_finished_;
    QTimer deadline_;
    std::chrono::milliseconds timeout_;
    bool frame_drawn_ = false;
    bool finished_ = false;
    int exit_code_ = 0;
    int ticks_ = 0;
    size_t last_reply_size_ = 0;
    bool last_reply_whole_ = false;
};

} // namespace orvane
