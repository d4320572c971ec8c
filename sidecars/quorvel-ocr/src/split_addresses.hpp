// Tesseract often reads an e-mail address whose local part holds a full
// stop as two words, "claire." and "verhoeven@example.be", although the page
// shows no blank between them: the gap after a full stop is wider than most
// letter gaps and the engine takes it for a word space. Left apart, only the
// second word reads as an address, so only it would be found and covered.
// This rule puts such a pair back together before the line's text is made.
#pragma once

#include "deskew.hpp"

#include <string>
#include <vector>

namespace quorvel_ocr {

struct LineWord {
  std::string text;
  PixelBox box;  // in the recognised image, origin top-left
  float confidence = 0;
};

// Measured with Tesseract on DejaVu Sans, Serif and their condensed faces
// at 20 to 40 pixels: the split gap after the full stop is at most 0.31 of
// the taller word's height; a word space after a full stop is at least 0.33
// in the sans faces, but from 0.26 in the serif ones, where a "j" reaches
// back under the blank. Joining a real blank costs only the word before the
// address being covered with it; leaving a split apart leaves part of the
// address readable, so the bound leans to joining.
inline constexpr double kJoinGapPerHeight = 0.32;
// A monospaced face sets its full stop in a whole cell; its word spaces are
// wider still. Half of the line's usual word gap also counts as no blank.
inline constexpr double kJoinGapPerWordGap = 0.5;

// Within one line (its words left to right in reading order): a word ending
// in "." directly followed by a word containing "@", with a gap no wider
// than a letter gap by the bounds above, becomes one word (texts joined
// without a blank, boxes united, the lower confidence). Chains of such words
// ("jan." "de." "smet@...") become one. Any other pair is left as read.
void join_split_addresses(std::vector<LineWord>& line);

}  // namespace quorvel_ocr
