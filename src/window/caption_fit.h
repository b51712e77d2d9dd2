#pragma once
// The window's geometry is fixed in twips for a small dialog font. Where the platform's font is
// wider, a caption would be cut off; rather than move anything, its font is made smaller until
// the caption fits its control. Captions read as one group (the volts/div labels, the time-base
// captions, the port numbers) share one size: the largest at which every one of them fits.

#include <vector>

class QLabel;
class QString;
class QWidget;

namespace orvane {

using CaptionGroup = std::vector<QWidget*>;

// Shows `text` on a word-wrapped label at the largest size, from `points` down, at which its lines
// fit the label's height. Text too long even at the smallest size is cut after the last line that
// fits, which ends in an ellipsis: the label's tooltip should hold the whole text.
void fit_wrapped_text(QLabel* label, const QString& text, int points);

// Fits every caption under `root`: those in a group together, every other one on its own.
void fit_captions(QWidget* root, const std::vector<CaptionGroup>& groups = {});

// The width a caption has in its control (labels, option buttons and frame titles), or -1 for a
// widget without a caption.
int caption_room(const QWidget* w);

} // namespace orvane
