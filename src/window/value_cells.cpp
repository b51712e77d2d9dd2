#include "window/value_cells.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace orvane {

namespace {

bool is_fusion(const QStyle* style) {
    return style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

// Nothing the style would paint besides the text and the focus mark, and a text it lays out as
// one line measured at the cell's width.
bool plain(const QStyleOptionViewItem& o) {
    constexpr QStyle::State others = QStyle::State_Selected | QStyle::State_Editing;
    constexpr QStyleOptionViewItem::ViewItemFeatures extras =
        QStyleOptionViewItem::Alternate | QStyleOptionViewItem::HasCheckIndicator |
        QStyleOptionViewItem::HasDecoration;
    const Qt::Alignment across = o.displayAlignment & Qt::AlignHorizontal_Mask;
    return !(o.state & others) && !(o.features & extras) &&
           (o.features & QStyleOptionViewItem::HasDisplay) && !o.text.isEmpty() &&
           // Without word wrap the style measures on an endless line.
           (o.features & QStyleOptionViewItem::WrapText) &&
           o.backgroundBrush.style() == Qt::NoBrush && o.direction == Qt::LeftToRight &&
           o.decorationPosition == QStyleOptionViewItem::Left &&
           (across == Qt::AlignRight || across == Qt::AlignLeft) &&
           !o.text.contains(QLatin1Char('\n')) && !o.text.contains(QChar::LineSeparator);
}

} // namespace

void ValueCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QWidget* widget = o.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!is_fusion(style) || !plain(o)) {
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
        return;
    }

    // One layout at the width the style measures with; the style's own drawing lays the line
    // out again at its text rectangle's width, which moves a right-aligned line by whole pixels
    // only, so the position below takes that difference instead.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int measure_width = o.rect.width() - 2 * margin;
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::WordWrap);
    text_option.setTextDirection(o.direction);
    text_option.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
    QTextLayout layout(o.text, o.font);
    layout.setTextOption(text_option);
    // Else the glyphs are dropped at the end of the layout and shaped again to draw.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(measure_width);
        line.setPosition(QPointF(0, 0));
    }
    const bool one_line = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    const qreal natural = one_line ? line.naturalTextWidth() : 0;
    const QSize text_size(static_cast<int>(std::ceil(natural)) + 2 * margin,
                          static_cast<int>(std::ceil(one_line ? line.height() : 0)));
    const QRect cell = o.rect;
    const QRect text_box = o.showDecorationSelected
                               ? cell
                               : QStyle::alignedRect(o.direction, o.displayAlignment,
                                                     text_size.boundedTo(cell.size()), cell);
    const QRect text_rect = text_box.adjusted(margin, 0, -margin, 0);
    // Elided or wrapped text is the style's to draw.
    if (!one_line || natural > text_rect.width()) {
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
        return;
    }

    p->save();
    p->setClipRegion(p->hasClipping() ? (p->clipRegion() & cell) : QRegion(cell));
    QPalette::ColorGroup group =
        o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(o.state & QStyle::State_Active))
        group = QPalette::Inactive;
    p->setPen(o.palette.color(group, QPalette::Text));
    const QSize drawn(text_rect.width(),
                      static_cast<int>(std::ceil(layout.boundingRect().height())));
    QPointF at = QStyle::alignedRect(o.direction, o.displayAlignment, drawn, text_rect).topLeft();
    if ((o.displayAlignment & Qt::AlignHorizontal_Mask) == Qt::AlignRight)
        at.rx() += text_rect.width() - measure_width;
    line.draw(p, at);
    // The current cell's mark, around the text's box as the style draws it.
    if (o.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(o);
        focus.rect = text_box;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            o.palette.color(o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                            QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, widget);
    }
    p->restore();
}

} // namespace orvane
