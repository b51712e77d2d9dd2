#pragma once
// The picture box that shows `screen`: a sunken 2-pixel border around the persistent image; the
// border takes the highlight colour while the box has the focus.
// Uncovering the window repaints from the image; the program never redraws for that.

#include "drawing/screen_notes.h"
#include "platform/screen.h"

#include <QFrame>
#include <QPoint>

#include <functional>

namespace orvane {

class ScreenView : public QFrame {
    Q_OBJECT
  public:
    ScreenView(Screen& screen, QWidget* parent);

    // The widget's rectangle covering a rectangle of device pixels of a picture of `ratio`
    // placed at `origin`.
    static QRect logical_rect(const QRect& device, qreal ratio, QPoint origin);
    // How often a change of the picture asked for a repaint, for the tests.
    int repaints_asked() const { return repaints_asked_; }

    // Painted over the picture, never into it; repainted only where they change.
    void set_notes(const ScreenNotes& notes);
    const ScreenNotes& notes() const { return notes_; }

    std::function<void()> on_click;
    // A right click (or the menu key): where the menu goes, in global coordinates.
    std::function<void(QPoint global)> on_context_menu;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void repaint_damage();

    Screen& screen_;
    ScreenNotes notes_;
    bool pressed_ = false;
    bool repaint_queued_ = false;
    int repaints_asked_ = 0;
};

} // namespace orvane
