#pragma once
// The window's geometry is fixed in twips for a small dialog font. Where the platform's font is
// wider, a caption would be cut off; rather than move anything, its font is made smaller until
// the caption fits its control. Captions read as one group (the volts/div labels, the time-base
// captions, the port numbers) share one size: the largest at which every one of them fits.

#include <vector>

class QWidget;

namespace orvane {

using CaptionGroup = std::vector<QWidget*>;

// Fits every caption under `root`: those in a group together, every other one on its own.
void fit_captions(QWidget* root, const std::vector<CaptionGroup>& groups = {});

// The width a caption has in its control (labels, option buttons and frame titles), or -1 for a
// widget without a caption.
int caption_room(const QWidget* w);
// The caption's text width in the control's current font.
int caption_width(const QWidget* w);

} // namespace orvane
