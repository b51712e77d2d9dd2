#include "core/overlays/persistence.h"

#include <algorithm>
#include <charconv>

namespace orvane {

std::optional<PersistenceDepth> persistence_depth_named(std::string_view text) {
    if (text == "inf")
        return PersistenceDepth{0, true};
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 1 || n > kMostPersisted)
        return std::nullopt;
    return PersistenceDepth{n, false};
}

std::string persistence_depth_name(PersistenceDepth depth) {
    return depth.unlimited ? std::string("inf") : std::to_string(depth.frames);
}

PersistedFrames::PersistedFrames(int frames) : capacity_(std::clamp(frames, 1, kMostPersisted)) {
    kept_.reserve(static_cast<std::size_t>(capacity_));
}

bool PersistedFrames::set_key(const PersistenceKey& key) {
    const bool changed = key_ && *key_ != key;
    if (changed)
        clear();
    key_ = key;
    return changed;
}

void PersistedFrames::add(const FrameRows& rows, DrawnColumns columns) {
    if (kept_.size() < static_cast<std::size_t>(capacity_)) {
        kept_.push_back(rows);
        columns_.push_back(columns);
        return;
    }
    kept_[next_] = rows;
    columns_[next_] = columns;
    next_ = (next_ + 1) % kept_.size();
}

void PersistedFrames::clear() {
    kept_.clear();
    columns_.clear();
    next_ = 0;
}

std::size_t PersistedFrames::index_of(int age) const {
    // The newest sits just before next_ once full, at the back until then.
    const std::size_t n = kept_.size();
    const std::size_t newest =
        kept_.size() < static_cast<std::size_t>(capacity_) ? n - 1 : (next_ + n - 1) % n;
    return (newest + n - (static_cast<std::size_t>(age) - 1)) % n;
}

const FrameRows& PersistedFrames::at_age(int age) const {
    return kept_[index_of(age)];
}

} // namespace orvane
