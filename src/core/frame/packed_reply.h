#pragma once
// A reply as the history keeps it: a whole frame in one letter case is kept as its 1024 counts
// (2 KB, half its text), since writing the counts back in that case gives the same characters;
// any other reply (cut short, garbled, mixed case, more than a frame) is kept as it came. Either
// way the text comes back byte for byte.

#include "core/frame/frame_decode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane {

class PackedReply {
  public:
    PackedReply() = default;
    explicit PackedReply(std::string_view text);
    // `counts` must be decode_counts(text): the cycle has them already.
    PackedReply(std::string_view text, const FrameCounts& counts);

    // The reply, exactly as it was given.
    std::string text() const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // decode_counts(text()), without the text.
    FrameCounts counts() const;
    // Whether it is kept as counts rather than as its text.
    bool packed() const { return form_ != Form::Text; }
    // What it holds beyond its own size.
    std::size_t heap_bytes() const;

    bool operator==(const PackedReply& other) const { return text() == other.text(); }

  private:
    enum class Form : uint8_t { Text, Upper, Lower };
    void pack(std::string_view text, const FrameCounts& counts);

    Form form_ = Form::Text;
    uint32_t size_ = 0;
    // Immutable once made, so that copies of an entry share them.
    std::shared_ptr<const FrameCounts> counts_;
    std::string text_;
};

// The 4096 characters that give back `counts`, four hex digits a sample, CH1 before CH2.
std::string frame_text_of(const FrameCounts& counts, bool lower_case = false);

} // namespace orvane
