#include "core/files/frame_log_writer.h"

#include <utility>

namespace orvane {

std::unique_ptr<FrameLogWriter> FrameLogWriter::open(const QString& path, int64_t max_bytes,
                                                     std::string& why, std::size_t queue_limit) {
    std::unique_ptr<FrameLog> log = FrameLog::open(path, max_bytes, why);
    if (!log)
        return nullptr;
    return std::unique_ptr<FrameLogWriter>(new FrameLogWriter(std::move(log), queue_limit));
}

FrameLogWriter::FrameLogWriter(std::unique_ptr<FrameLog> log, std::size_t queue_limit)
    : log_(std::move(log)), path_(log_->path()), queue_limit_(queue_limit < 1 ? 1 : queue_limit),
      thread_([this] { run(); }) {}

FrameLogWriter::~FrameLogWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FrameLogWriter::add(LoggedFrame frame) {
    {
        const std::lock_guard lock(mutex_);
        if (!failure_.empty() || stopping_)
            return;
        if (queue_.size() >= queue_limit_) {
            queue_.pop_front();
            ++queue_dropped_;
        }
        queue_.push_back(std::move(frame));
    }
    wake_.notify_one();
}

void FrameLogWriter::wait_written() {
    std::unique_lock lock(mutex_);
    written_.wait(lock,
                  [this] { return stopped_ || (failure_.empty() && queue_.empty() && !writing_); });
}

std::string FrameLogWriter::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void FrameLogWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty())
            return; // stopping, with everything written
        LoggedFrame frame = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        std::string why = log_->add(frame);
        bound_dropped_ = log_->frames_dropped();
        lock.lock();
        writing_ = false;
        if (!why.empty()) {
            failure_ = std::move(why);
            queue_.clear();
            lock.unlock();
            // The file is let go of at once: a removed folder's space comes back, a full disk
            // is not written to again.
            log_.reset();
            if (on_failure)
                on_failure();
            lock.lock();
            // Whoever waits for the writes learns of the failure after it has been told.
            stopped_ = true;
            written_.notify_all();
            return;
        }
        if (queue_.empty())
            written_.notify_all();
    }
}

} // namespace orvane
