#pragma once
// The Measurements table's values painted with one text layout a cell. The style lays a cell's
// text out four times to paint it (three times to find where it goes, once to draw it), and with
// a frame a second that is most of what the window costs.

#include <QStyledItemDelegate>

namespace orvane {

// A plain cell (not selected, no icon, check mark or background of its own, one line that fits;
// the current one with its focus mark) under the Fusion style is painted here with the very
// steps and rounding of that style, pixel for pixel; every other cell, and every cell under any
// other style, is painted by the style as before.
class ValueCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace orvane
