#include "window/screen_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

ScreenView::ScreenView(Screen& screen, QWidget* parent) : QFrame(parent), screen_(screen) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    screen_.on_change = [this] { update(); };
    // Drawn at the device pixel ratio of the window, so that lines and text stay sharp at any
    // scale; the screen it opens on is known already.
    screen_.set_device_pixel_ratio(devicePixelRatioF());
}

void ScreenView::paintEvent(QPaintEvent* event) {
    // The window may have moved to a screen of another ratio since the last redraw.
    screen_.set_device_pixel_ratio(devicePixelRatioF());
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawImage(contentsRect().topLeft(), screen_.image());
    // With the focus the border takes the highlight colour; the picture inside stays as it is.
    if (hasFocus()) {
        QRegion border(frameRect());
        border -= QRegion(contentsRect());
        p.setClipRegion(border);
        p.fillRect(frameRect(), palette().color(QPalette::Highlight));
    }
}

void ScreenView::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

// A click is a press and a release of the left button on the surface, as with any button.
void ScreenView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
    pressed_ = false;
    QFrame::mouseReleaseEvent(event);
    if (click && on_click)
        on_click();
}

void ScreenView::contextMenuEvent(QContextMenuEvent* event) {
    if (!on_context_menu)
        return QFrame::contextMenuEvent(event);
    on_context_menu(event->globalPos());
    event->accept();
}

} // namespace orvane
