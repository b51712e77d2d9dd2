#pragma once
// The window's geometry is fixed in twips for a small dialog font. Where the platform's font is
// wider, a caption would be cut off; rather than move anything, its font is made smaller until
// the caption fits its control.

class QWidget;

namespace orvane {

void fit_captions(QWidget* root);

} // namespace orvane
