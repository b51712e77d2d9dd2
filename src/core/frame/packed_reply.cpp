#include "core/frame/packed_reply.h"

namespace orvane {

namespace {

void put_hex4(char* out, uint16_t v, const char* digits) {
    out[0] = digits[v >> 12];
    out[1] = digits[(v >> 8) & 0xF];
    out[2] = digits[(v >> 4) & 0xF];
    out[3] = digits[v & 0xF];
}

constexpr const char* kUpper = "0123456789ABCDEF";
constexpr const char* kLower = "0123456789abcdef";

// The letter case every hex letter of `text` is in: upper, lower, or neither (mixed, or a
// character that is no hex digit). Digits alone count as upper case.
enum class Case { Upper, Lower, Mixed };
Case case_of(std::string_view text) {
    bool upper = false, lower = false;
    for (const char c : text) {
        if (c >= 'A' && c <= 'F')
            upper = true;
        else if (c >= 'a' && c <= 'f')
            lower = true;
        else if (c < '0' || c > '9')
            return Case::Mixed;
    }
    return upper && lower ? Case::Mixed : lower ? Case::Lower : Case::Upper;
}

} // namespace

std::string frame_text_of(const FrameCounts& counts, bool lower_case) {
    const char* digits = lower_case ? kLower : kUpper;
    std::string text(kFrameChars, '0');
    for (size_t k = 0; k < kFramePairs; ++k) {
        put_hex4(&text[8 * k], counts.ch1[k], digits);
        put_hex4(&text[8 * k + 4], counts.ch2[k], digits);
    }
    return text;
}

PackedReply::PackedReply(std::string_view text) {
    if (text.size() == static_cast<size_t>(kFrameChars))
        pack(text, decode_counts(text));
    else
        pack(text, FrameCounts{});
}

PackedReply::PackedReply(std::string_view text, const FrameCounts& counts) {
    pack(text, counts);
}

void PackedReply::pack(std::string_view text, const FrameCounts& counts) {
    size_ = static_cast<uint32_t>(text.size());
    // Four hex digits a sample and nothing more: the counts say it all, but for the case.
    if (text.size() == static_cast<size_t>(kFrameChars) && counts.whole) {
        if (const Case c = case_of(text); c != Case::Mixed) {
            form_ = c == Case::Lower ? Form::Lower : Form::Upper;
            counts_ = std::make_shared<const FrameCounts>(counts);
            return;
        }
    }
    form_ = Form::Text;
    text_.assign(text);
    text_.shrink_to_fit();
}

std::string PackedReply::text() const {
    if (form_ == Form::Text)
        return text_;
    return frame_text_of(*counts_, form_ == Form::Lower);
}

FrameCounts PackedReply::counts() const {
    return form_ == Form::Text ? decode_counts(text_) : *counts_;
}

std::size_t PackedReply::heap_bytes() const {
    if (form_ != Form::Text)
        // The counts and the shared pointer's count beside them, in one block.
        return sizeof(FrameCounts) + 16;
    return text_.capacity() > 15 ? text_.capacity() + 1 : 0;
}

} // namespace orvane
