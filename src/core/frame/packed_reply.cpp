#include "core/frame/packed_reply.h"

#include <array>
#include <cstring>
#include <memory_resource>

namespace orvane {

namespace {

constexpr const char* kUpper = "0123456789ABCDEF";
constexpr const char* kLower = "0123456789abcdef";

// Each character's digit value, with the case it is written in; kNone for every other character.
constexpr uint8_t kNone = 0xFF, kUpperLetter = 0x10, kLowerLetter = 0x20;
constexpr std::array<uint8_t, 256> kDigit = [] {
    std::array<uint8_t, 256> t{};
    t.fill(kNone);
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[static_cast<size_t>(c)] = static_cast<uint8_t>((c - 'A' + 10) | kUpperLetter);
    for (int c = 'a'; c <= 'f'; ++c)
        t[static_cast<size_t>(c)] = static_cast<uint8_t>((c - 'a' + 10) | kLowerLetter);
    return t;
}();

// The history keeps its frames' digits as long as it keeps the frames, while the cycle makes and
// drops a frame and its text each time: in blocks of their own, the digits neither fill the holes
// the texts leave nor leave holes of their own among them. Never torn down: a reply may outlive
// any other static object.
std::pmr::memory_resource& digit_blocks() {
    static auto* pool = new std::pmr::synchronized_pool_resource(std::pmr::pool_options{0, 4096});
    return *pool;
}

// `bytes` of digits from digit_blocks(), given back to it with the last reply that holds them.
std::shared_ptr<const uint8_t[]> owned_digits(uint8_t* block, size_t bytes) {
    return std::shared_ptr<const uint8_t[]>(block, [bytes](const uint8_t* b) {
        digit_blocks().deallocate(const_cast<uint8_t*>(b), bytes, 1);
    });
}

} // namespace

PackedReply::PackedReply(std::string_view text) : size_(static_cast<uint32_t>(text.size())) {
    if (text.empty())
        return;
    // Packed as it is read, in one pass: nearly every reply is hex digits in one case, and the
    // cycle pays for this with every frame kept. Anything else is kept as it came.
    const size_t bytes = (text.size() + 1) / 2;
    auto* out = static_cast<uint8_t*>(digit_blocks().allocate(bytes, 1));
    const auto digit = [&text](size_t i) { return kDigit[static_cast<unsigned char>(text[i])]; };
    uint8_t seen = 0;
    const size_t pairs = text.size() / 2;
    for (size_t k = 0; k < pairs; ++k) {
        const uint8_t high = digit(2 * k), low = digit(2 * k + 1);
        seen = static_cast<uint8_t>(seen | high | low);
        out[k] = static_cast<uint8_t>((high & 0xF) << 4 | (low & 0xF));
    }
    if (text.size() % 2 != 0) {
        const uint8_t high = digit(text.size() - 1);
        seen = static_cast<uint8_t>(seen | high);
        out[pairs] = static_cast<uint8_t>((high & 0xF) << 4);
    }
    // Hex digits only, and every letter among them in the same case (digits alone: upper); a
    // character that is no digit carries both letter marks.
    constexpr uint8_t kBothCases = kUpperLetter | kLowerLetter;
    if ((seen & kBothCases) == kBothCases) {
        digit_blocks().deallocate(out, bytes, 1);
        text_.assign(text);
        text_.shrink_to_fit();
        return;
    }
    form_ = (seen & kBothCases) == kLowerLetter ? Form::Lower : Form::Upper;
    digits_ = owned_digits(out, bytes);
}

PackedReply::PackedReply(std::string_view text, const FrameCounts& counts) {
    if (!counts.whole || text.size() != static_cast<size_t>(kFrameChars)) {
        *this = PackedReply(text);
        return;
    }
    // Every character is a hex digit: a letter has bit 0x40, and a small one bit 0x20 beside it
    // (shifted onto 0x40 here). Over a fixed length and in bytes, so that it runs vectorised.
    const char* in = text.data();
    uint8_t small = 0, capital = 0;
    for (size_t i = 0; i < static_cast<size_t>(kFrameChars); ++i) {
        const auto c = static_cast<uint8_t>(in[i]);
        const auto shifted = static_cast<uint8_t>(c << 1);
        small = static_cast<uint8_t>(small | (c & shifted));
        capital = static_cast<uint8_t>(capital | (c & ~shifted));
    }
    const bool lower = (small & 0x40) != 0, upper = (capital & 0x40) != 0;
    if (upper && lower) {
        *this = PackedReply(text);
        return;
    }
    size_ = static_cast<uint32_t>(text.size());
    form_ = lower ? Form::Lower : Form::Upper;
    constexpr size_t bytes = kFrameChars / 2;
    auto* out = static_cast<uint8_t*>(digit_blocks().allocate(bytes, 1));
    for (size_t k = 0; k < kFramePairs; ++k) {
        out[4 * k] = static_cast<uint8_t>(counts.ch1[k] >> 8);
        out[4 * k + 1] = static_cast<uint8_t>(counts.ch1[k]);
        out[4 * k + 2] = static_cast<uint8_t>(counts.ch2[k] >> 8);
        out[4 * k + 3] = static_cast<uint8_t>(counts.ch2[k]);
    }
    digits_ = owned_digits(out, bytes);
}

std::string PackedReply::text() const {
    if (form_ == Form::Text)
        return text_;
    const char* letters = form_ == Form::Lower ? kLower : kUpper;
    const uint8_t* in = digits_.get();
    std::string text(size_, '0');
    for (size_t i = 0; i < size_; ++i)
        text[i] = letters[i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 0xF];
    return text;
}

FrameCounts PackedReply::counts() const {
    if (form_ == Form::Text || size_ != static_cast<uint32_t>(kFrameChars))
        return decode_counts(text());
    // Four digits a sample, CH1 before CH2: two bytes each, high digits first.
    FrameCounts counts;
    for (size_t k = 0; k < kFramePairs; ++k) {
        const uint8_t* d = digits_.get() + 4 * k;
        counts.ch1[k] = static_cast<uint16_t>(d[0] << 8 | d[1]);
        counts.ch2[k] = static_cast<uint16_t>(d[2] << 8 | d[3]);
    }
    counts.whole = true;
    return counts;
}

std::size_t PackedReply::heap_bytes() const {
    if (form_ != Form::Text)
        // The digits, and the shared pointer's count in a block of its own.
        return (size_ + 1) / 2 + 48;
    return text_.capacity() > 15 ? text_.capacity() + 1 : 0;
}

} // namespace orvane
