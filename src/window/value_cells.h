#pragma once
// The Measurements table's values painted with one text layout a cell, or none. The style lays a
// cell's text out four times to paint it (three times to find where it goes, once to draw it),
// and with a frame a second that is most of what the window costs.

#include <QFont>
#include <QRawFont>
#include <QStyledItemDelegate>

#include <array>
#include <vector>

namespace orvane {

// A font's glyphs for the characters of numbers and their units, straight from its character
// map: usable only where the shaper has been shown to leave every run of three of them as they
// are (no kerning, ligature or contextual form among them), so that a value needs no shaping.
struct UnshapedGlyphs {
    QFont font;
    QRawFont raw; // invalid where the shaper does change them
    std::array<quint32, 128> glyph{};
    std::array<qreal, 128> advance{};
    qreal ascent = 0;
    int height = 0;
    // How far any of the glyphs reaches past its advance: a text that fits only without it
    // would be wrapped by the style's layout.
    qreal overhang = 0;
};

// What the characters of numbers and units look like in `font`, checked against its shaping.
UnshapedGlyphs unshaped_glyphs(const QFont& font);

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

  private:
    const UnshapedGlyphs& glyphs_for(const QFont& font) const;
    // One or two fonts in practice; the oldest is dropped past a few.
    mutable std::vector<UnshapedGlyphs> fonts_;
};

} // namespace orvane
