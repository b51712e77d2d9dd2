#include "window/screen_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace orvane {

ScreenView::ScreenView(Screen& screen, QWidget* parent) : QFrame(parent), screen_(screen) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Once the drawing of a cycle is done (it runs without a return to the event loop), the
    // view repaints what changed: nothing when nothing did.
    screen_.on_change = [this] {
        if (!repaint_queued_) {
            repaint_queued_ = true;
            QMetaObject::invokeMethod(this, &ScreenView::repaint_damage, Qt::QueuedConnection);
        }
    };
    // Drawn at the device pixel ratio of the window, so that lines and text stay sharp at any
    // scale; the screen it opens on is known already.
    screen_.set_device_pixel_ratio(devicePixelRatioF());
}

QRect ScreenView::logical_rect(const QRect& device, qreal ratio, QPoint origin) {
    if (device.isEmpty())
        return {};
    const int left = static_cast<int>(std::floor(device.left() / ratio));
    const int top = static_cast<int>(std::floor(device.top() / ratio));
    const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
    const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
    // A logical pixel more on each side: at a fractional ratio the window system rounds the
    // rectangle back to device pixels its own way.
    return QRect(left, top, right - left, bottom - top).adjusted(-1, -1, 1, 1).translated(origin);
}

void ScreenView::repaint_damage() {
    repaint_queued_ = false;
    const QRect device = screen_.take_damage();
    if (device.isEmpty())
        return;
    update(logical_rect(device, screen_.image().devicePixelRatio(), contentsRect().topLeft()) &
           contentsRect());
    ++repaints_asked_;
}

void ScreenView::paintEvent(QPaintEvent* event) {
    // The window may have moved to a screen of another ratio since the last redraw.
    screen_.set_device_pixel_ratio(devicePixelRatioF());
    QRegion border(frameRect());
    border -= QRegion(contentsRect());
    // A new frame repaints inside the border alone; the border is drawn when it is uncovered
    // or the focus comes or goes.
    const bool with_border = event->region().intersects(border);
    if (with_border)
        QFrame::paintEvent(event);
    QPainter p(this);
    // Clipped to what is repainted, so only those pixels are copied. Placed in the picture's own
    // device pixels: through the painter's scale alone the raster engine would take its scaling
    // path even where the pixels map one to one.
    const QImage& image = screen_.image();
    const qreal ratio = image.devicePixelRatio();
    const QRectF pixels(QPointF(0, 0), QSizeF(image.size()));
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    p.drawImage(pixels.translated(QPointF(contentsRect().topLeft()) * ratio), image, pixels);
    p.restore();
    if (!notes_.empty()) {
        p.save();
        p.translate(contentsRect().topLeft());
        paint_screen_notes(p, screen_.font(), notes_);
        p.restore();
    }
    // With the focus the border takes the highlight colour; the picture inside stays as it is.
    if (with_border && hasFocus()) {
        p.setClipRegion(border & event->region());
        p.fillRect(frameRect(), palette().color(QPalette::Highlight));
    }
}

void ScreenView::set_notes(const ScreenNotes& notes) {
    if (notes == notes_)
        return;
    const QRect before = screen_notes_rect(screen_.font(), notes_);
    notes_ = notes;
    const QRect after = screen_notes_rect(screen_.font(), notes_);
    update((before | after).translated(contentsRect().topLeft()));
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
