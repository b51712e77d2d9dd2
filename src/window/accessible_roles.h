#pragma once
// The roles a screen reader is told. Qt reports a top-level plain QWidget as a filler and the
// screen, a QFrame, as a frame; a reader then finds neither the windows by their titles nor the
// screen as a picture.

class QWidget;
class QString;

namespace orvane {

// Once per process; the windows made afterwards get the roles.
void install_accessible_roles();

// Tells the readers only when the text changed: every frame redraws, and most redraws change
// nothing a reader would want announced.
void set_description(QWidget* w, const QString& description);

} // namespace orvane
