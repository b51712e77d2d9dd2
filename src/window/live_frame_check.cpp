#include "window/live_frame_check.h"

#include "core/frame/frame.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"
#include "window/screen_view.h"

#include <QEvent>
#include <QLabel>

namespace orvane {

LiveFrameCheck::LiveFrameCheck(Orvane& window, std::chrono::milliseconds timeout, Finished finished)
    : window_(window), on_finished_(std::move(finished)), timeout_(timeout) {
    connect(&window_.acquisition(), &Acquisition::frame_arrived, this,
            [this](const FramePtr& frame) { after_tick(*frame); });
    // A dialog that waits for an answer nobody gives would hang the script: fail with its reason,
    // and leave it as closing it through its frame does, so that start-up gives up.
    window_.show_modal = [this](Com_sel& dialog) {
        const QString status = dialog.Status->toolTip(); // the whole reason
        finish(1, "the port dialog came up" +
                      (status.isEmpty() ? std::string() : ": " + status.toStdString()));
        dialog.close();
    };
    deadline_.setSingleShot(true);
    deadline_.setInterval(timeout_);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        std::string why =
            "no live frame with both traces within " + std::to_string(timeout_.count()) + " ms: ";
        if (ticks_ == 0)
            why += "the acquisition never ran";
        else if (last_reply_size_ == 0)
            why += "no reply came in " + std::to_string(ticks_) + " requests";
        else if (!last_reply_whole_)
            why += "the last reply held " + std::to_string(last_reply_size_) +
                   " characters, not a whole frame of " + std::to_string(kFrameChars) +
                   " hex digits";
        else
            why += "whole frames came, but the window shows only one channel";
        finish(1, why);
    });
    // Counts from the event loop's start, after any start-up dialog.
    QTimer::singleShot(0, &deadline_, qOverload<>(&QTimer::start));
}

void LiveFrameCheck::after_tick(const Frame& frame) {
    if (finished_ || frame_drawn_)
        return;
    ++ticks_;
    last_reply_size_ = frame.Rx_data.size();
    last_reply_whole_ = frame.raw.whole;
    if (!last_reply_whole_ || frame.traces.mode != DisplayMode::Alt)
        return;
    // Drawn into the screen's image; done once that image has reached the window.
    frame_drawn_ = true;
    // The screen paints after the cycle has drawn the frame into its image.
    window_.view()->installEventFilter(this);
    window_.view()->update();
}

bool LiveFrameCheck::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // Queued, so that the painted frame is on the screen before anyone acts on the news.
        QMetaObject::invokeMethod(
            this,
            [this] {
                finish(0, "live frame with both traces drawn after " + std::to_string(ticks_) +
                              " requests");
            },
            Qt::QueuedConnection);
    }
    return false;
}

void LiveFrameCheck::finish(int code, const std::string& message) {
    if (finished_)
        return;
    finished_ = true;
    exit_code_ = code;
    deadline_.stop();
    if (on_finished_)
        on_finished_(code, message);
}

} // namespace orvane
