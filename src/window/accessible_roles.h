#pragma once
// The roles a screen reader is told. Qt reports a top-level plain QWidget as a filler and the
// screen, a QFrame, as a frame; a reader then finds neither the windows by their titles nor the
// screen as a picture.

class QAccessibleEvent;
class QLabel;
class QWidget;
class QString;

namespace orvane {

// Once per process; the windows made afterwards get the roles.
void install_accessible_roles();

// Tells the readers only when the text changed: every frame redraws, and most redraws change
// nothing a reader would want announced.
void set_description(QWidget* w, const QString& description);

// Whether a screen reader is listening: events nobody hears are not worked out, as each frame
// changes many values.
bool readers_listening();
// Passes an event on to the readers. Where the platform has no accessibility of its own
// (offscreen) Qt drops every event, so the tests listen here instead.
void tell_readers(QAccessibleEvent& event);
void listen_for_tests(void (*heard)(QAccessibleEvent*));

// A label that comes up to say what is wrong is an alert, which a reader speaks as it appears
// wherever the focus is. Marked before it is first shown; announce_alert once it shows its text.
void mark_as_alert(QLabel* label);
void announce_alert(QLabel* label);

} // namespace orvane
