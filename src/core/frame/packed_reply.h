#pragma once
// A reply as the history keeps it. Hex digits all in one letter case (a whole frame, and the
// pieces of frames a busy line hands over) are kept two to a byte: a whole frame in 2 KB, which
// are its 1024 counts, half its text. Any other reply (line ends or garbage inside, mixed case) is
// kept as it came. Either way the text comes back byte for byte.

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
    // The same, for a reply already decoded into `counts`: a whole frame's digits are its
    // counts, and only the case of its letters is left to find.
    PackedReply(std::string_view text, const FrameCounts& counts);

    // The reply, exactly as it was given.
    std::string text() const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // decode_counts(text()); of a whole frame, straight from what is kept.
    FrameCounts counts() const;
    // Whether it is kept two digits to a byte rather than as its text.
    bool packed() const { return form_ != Form::Text; }
    // What it holds beyond its own size.
    std::size_t heap_bytes() const;

  private:
    enum class Form : uint8_t { Text, Upper, Lower };

    Form form_ = Form::Text;
    uint32_t size_ = 0;
    // Immutable once made, so that copies of an entry share them.
    std::shared_ptr<const uint8_t[]> digits_;
    std::string text_;
};

} // namespace orvane
