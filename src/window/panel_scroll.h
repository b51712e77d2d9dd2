#pragma once
// A window built at fixed places that can be larger than its screen (at a large display scale)
// shows its controls in a scroll area instead, each at its own place inside it.

class QScrollArea;
class QWidget;

namespace orvane {

// Moves every control of `window` (its child widgets, not the windows it owns) as it stands,
// in its place, drawing order and Tab order, into a scroll area that fills the window, and
// keeps the control that has the focus in view. The window keeps its size; it cannot grow
// beyond its controls and a scroll bar (`bar` pixels thick) each way.
QScrollArea* scroll_controls(QWidget& window, int bar);

} // namespace orvane
