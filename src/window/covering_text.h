#pragma once
// A short text that holds every run of a few characters from a set: shaping it once shows
// whether a font ever changes those characters by their neighbours (kerning, ligatures,
// contextual forms), which no single character or word would show.

#include <string>
#include <string_view>

namespace orvane {

// The shortest text holding every `length`-character run over `alphabet` exactly once (a de
// Bruijn sequence, written out as a line: alphabet.size() ^ length + length - 1 characters).
// Empty for an empty alphabet or a length below 1.
std::string covering_text(std::string_view alphabet, int length);

} // namespace orvane
