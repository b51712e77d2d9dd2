#pragma once
// Persistence: the frames shown last, kept to be drawn under the newest one. They are only a
// true picture of the signal while nothing changed the way a frame is taken or drawn, so a
// change of setting or trace position drops them.

#include "core/frame/frame_average.h"
#include "core/frame/frame_decode.h"
#include "core/frame/trigger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr int kMostPersisted = 256;

// How many frames stay: 1 to kMostPersisted, or every frame since the last change ("inf").
struct PersistenceDepth {
    int frames = 0;
    bool unlimited = false;
    bool operator==(const PersistenceDepth&) const = default;
};
std::optional<PersistenceDepth> persistence_depth_named(std::string_view text);
// "32" or "inf", as the command line takes it.
std::string persistence_depth_name(PersistenceDepth depth);

struct PersistenceKey {
    AcquisitionKey acquisition;
    int Vposch1 = 0, Vposch2 = 0;
    bool operator==(const PersistenceKey&) const = default;
};

// The last frames' rows, up to `frames` of them.
class PersistedFrames {
  public:
    explicit PersistedFrames(int frames);

    // Drops what is kept when the key is another than the one the kept frames were shown under.
    // True when that happened.
    bool set_key(const PersistenceKey& key);
    // `columns`: the ones a frame the trigger moved has samples for.
    void add(const FrameRows& rows, DrawnColumns columns = {});
    void clear();

    int size() const { return static_cast<int>(kept_.size()); }
    int capacity() const { return capacity_; }
    // Age 1 is the frame added last; oldest() is age size().
    const FrameRows& at_age(int age) const;
    DrawnColumns columns_at_age(int age) const { return columns_[index_of(age)]; }

  private:
    int capacity_;
    std::size_t next_ = 0; // where the next frame goes once full: the oldest
    std::size_t index_of(int age) const;

    std::vector<FrameRows> kept_;
    std::vector<DrawnColumns> columns_;
    std::optional<PersistenceKey> key_;
};

} // namespace orvane
