#include "window/panel_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace orvane {

namespace {

QStyle* copy_of_application_style() {
    const QStyle* current = QApplication::style();
    return current ? QStyleFactory::create(current->name()) : nullptr;
}

// The row asked for by an untitled frame, or -1.
int wanted_frame_top(const QWidget* widget) {
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    if (!box || !box->title().isEmpty() || box->isCheckable())
        return -1;
    bool ok = false;
    const int top = box->property(kFrameTopProperty).toInt(&ok);
    return ok ? top : -1;
}

} // namespace

PanelStyle::PanelStyle(QObject* parent) : QProxyStyle(copy_of_application_style()) {
    setParent(parent);
}

void PanelStyle::apply_to(QWidget* root) {
    root->setStyle(this);
    for (QWidget* w : root->findChildren<QWidget*>())
        w->setStyle(this);
}

int PanelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_ScrollBarSliderMin:
        // A handle of the style's minimum fills a bar this short, and the bar then looks the
        // same at every value; a fifth of the bar leaves most of the track to move in.
        if (const auto* bar = qobject_cast<const QScrollBar*>(widget)) {
            const int length = bar->orientation() == Qt::Vertical ? bar->height() : bar->width();
            if (length < 4 * base)
                return std::max(4, length / 5);
        }
        return base;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        if (widget) {
            bool ok = false;
            const int wanted = widget->property(kIndicatorSizeProperty).toInt(&ok);
            if (ok && wanted > 0)
                return std::min(base, wanted);
        }
        return base;
    default:
        return base;
    }
}

void PanelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // Styles draw no focus mark on scroll bars; keyboard users need to see where they are.
    if (control == CC_ScrollBar && (option->state & State_HasFocus)) {
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

void PanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const int top = element == PE_FrameGroupBox ? wanted_frame_top(widget) : -1;
    if (top < 0) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto* given = qstyleoption_cast<const QStyleOptionFrame*>(option);
    QStyleOptionFrame frame = given ? *given : QStyleOptionFrame();
    if (!given)
        frame.QStyleOption::operator=(*option);
    // Some styles leave room above an untitled frame as if for a caption. How much is theirs to
    // say, so it is measured once from their own drawing and taken off the row asked for.
    if (untitled_frame_inset_ < 0) {
        QImage probe(64, 64, QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        QStyleOptionFrame probe_frame = frame;
        probe_frame.rect = probe.rect();
        QPainter p(&probe);
        QProxyStyle::drawPrimitive(element, &probe_frame, &p, widget);
        p.end();
        int first_drawn = 0;
        while (first_drawn < probe.height() / 2) {
            const auto* row = reinterpret_cast<const QRgb*>(probe.constScanLine(first_drawn));
            if (std::any_of(row, row + probe.width(), [](QRgb c) { return qAlpha(c) != 0; }))
                break;
            ++first_drawn;
        }
        untitled_frame_inset_ = first_drawn < probe.height() / 2 ? first_drawn : 0;
    }
    frame.rect = option->rect.adjusted(0, top - untitled_frame_inset_, 0, 0);
    QProxyStyle::drawPrimitive(element, &frame, painter, widget);
}

} // namespace orvane
