#pragma once
// The frame log written from a thread of its own: a synced commit usually takes a fraction of a
// millisecond, but tens of milliseconds on a busy disk, and the cycle that hands a frame over
// must not wait for it. add() only queues the frame; the thread commits each one as before, so a
// kill still loses no more than the frames queued, which is the frame in hand unless the disk is
// slower than the line.

#include "core/files/frame_log.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvane {

class FrameLogWriter {
  public:
    // Opens the log at once, so that a file that cannot be one is refused before anything is
    // queued (why is then set and nothing made). At most `queue_limit` frames wait; beyond that
    // the oldest waiting is dropped and counted.
    static std::unique_ptr<FrameLogWriter> open(const QString& path, int64_t max_bytes,
                                                std::string& why, std::size_t queue_limit = 256);
    // Writes what is queued (unless the log stopped), then closes the file.
    ~FrameLogWriter();
    FrameLogWriter(const FrameLogWriter&) = delete;
    FrameLogWriter& operator=(const FrameLogWriter&) = delete;

    // Never waits for the disk. Ignored once the log has stopped.
    void add(LoggedFrame frame);
    // Until every frame queued so far is written, or the log has stopped.
    void wait_written();
    // Empty while the log goes on, else why it stopped (the file or its folder gone, a full
    // disk); nothing is written after that.
    std::string failure() const;

    const QString& path() const { return path_; }
    // Frames dropped from the queue because the disk could not keep up.
    uint64_t queue_dropped() const { return queue_dropped_; }
    // Frames dropped from the file to keep it within its bound.
    int64_t bound_dropped() const { return bound_dropped_; }

    // Called once, on the writer's thread, when the log stops on a failure. Set before the
    // first add().
    std::function<void()> on_failure;

  private:
    FrameLogWriter(std::unique_ptr<FrameLog> log, std::size_t queue_limit);
    void run();

    std::unique_ptr<FrameLog> log_;
    QString path_;
    std::size_t queue_limit_;
    std::atomic<uint64_t> queue_dropped_{0};
    std::atomic<int64_t> bound_dropped_{0};
    mutable std::mutex mutex_; // guards everything below
    std::condition_variable wake_, written_;
    std::deque<LoggedFrame> queue_;
    bool writing_ = false; // a frame taken off the queue and not yet committed
    bool stopping_ = false;
    std::string failure_;
    bool stopped_ = false; // by the failure, once told
    std::thread thread_;   // last: started once the rest is there
};

} // namespace orvane
