#include "window/value_cells.h"

#include "window/covering_text.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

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

// What the values and their units are written with; anything else is shaped as usual.
// The first is not a space: the probe ends as it starts, and a layout leaves a last space out.
constexpr std::string_view kValueCharacters = "0123456789 %+-.HMVkmsuz";

// A cell's text as the glyphs of `g`, placed from 0 along the baseline; none where a character
// has no glyph of its own there or the text ends in a space (which a layout does not count).
struct PlacedGlyphs {
    QList<quint32> indexes;
    QList<QPointF> positions;
    qreal width = 0;
};

std::optional<PlacedGlyphs> place(const UnshapedGlyphs& g, const QString& text) {
    if (!g.raw.isValid() || text.endsWith(QLatin1Char(' ')))
        return std::nullopt;
    PlacedGlyphs out;
    out.indexes.reserve(text.size());
    out.positions.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= g.glyph.size() || g.glyph[u] == 0)
            return std::nullopt;
        out.indexes.append(g.glyph[u]);
        out.positions.append(QPointF(out.width, 0));
        out.width += g.advance[u];
    }
    return out;
}

} // namespace

UnshapedGlyphs unshaped_glyphs(const QFont& font) {
    UnshapedGlyphs g;
    g.font = font;
    // Decorations, spacing and capitals are the layout's to apply.
    if (font.underline() || font.overline() || font.strikeOut() ||
        font.capitalization() != QFont::MixedCase || font.letterSpacing() != 0 ||
        font.wordSpacing() != 0)
        return g;
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return g;
    const QString characters = QString::fromLatin1(kValueCharacters.data(),
                                                   static_cast<qsizetype>(kValueCharacters.size()));
    const QList<quint32> indexes = raw.glyphIndexesForString(characters);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
    if (indexes.size() != characters.size() || advances.size() != indexes.size())
        return g;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const char16_t u = characters.at(i).unicode();
        if (indexes[i] == 0)
            return g;
        g.glyph[u] = indexes[i];
        g.advance[u] = advances[i].x();
        g.overhang = std::max(g.overhang, raw.boundingRect(indexes[i]).right() - advances[i].x());
    }
    g.ascent = raw.ascent();
    // Every run of three of the characters, shaped and placed as the style's layout would: only
    // if that leaves each one its own glyph at its own advance do the tables stand for shaping.
    const std::string probe_text = covering_text(kValueCharacters, 3);
    const QString probe =
        QString::fromLatin1(probe_text.data(), static_cast<qsizetype>(probe_text.size()));
    QTextLayout layout(probe, font);
    QTextOption one_line;
    one_line.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(one_line);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return g;
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    g.raw = raw;
    const std::optional<PlacedGlyphs> ours = place(g, probe);
    g.raw = QRawFont();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (!ours || runs.size() != 1 || runs[0].rawFont() != raw ||
        runs[0].glyphIndexes() != ours->indexes || line.naturalTextWidth() != ours->width)
        return g;
    const QList<QPointF> theirs = runs[0].positions();
    for (qsizetype i = 0; i < theirs.size(); ++i)
        if (theirs[i] != ours->positions[i] + QPointF(0, g.ascent))
            return g;
    g.height = static_cast<int>(std::ceil(line.height()));
    g.raw = raw;
    return g;
}

const UnshapedGlyphs& ValueCellDelegate::glyphs_for(const QFont& font) const {
    for (const UnshapedGlyphs& g : fonts_)
        if (g.font == font)
            return g;
    constexpr std::size_t kept = 4;
    if (fonts_.size() == kept)
        fonts_.erase(fonts_.begin());
    fonts_.push_back(unshaped_glyphs(font));
    return fonts_.back();
}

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

    // The width the style measures with; the style's own drawing lays the line out again at
    // its text rectangle's width, which moves a right-aligned line by whole pixels only, so the
    // position below takes that difference instead.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int measure_width = o.rect.width() - 2 * margin;
    const UnshapedGlyphs& unshaped = glyphs_for(o.font);
    const std::optional<PlacedGlyphs> glyphs = place(unshaped, o.text);
    // Else one layout, as the style would make it.
    QTextLayout layout;
    QTextLine line;
    qreal natural = 0;
    int height = 0;
    qreal overhang = 0;
    if (glyphs) {
        natural = glyphs->width;
        height = unshaped.height;
        overhang = unshaped.overhang;
    } else {
        QTextOption text_option;
        text_option.setWrapMode(QTextOption::WordWrap);
        text_option.setTextDirection(o.direction);
        text_option.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
        layout.setText(o.text);
        layout.setFont(o.font);
        layout.setTextOption(text_option);
        // Else the glyphs are dropped at the end of the layout and shaped again to draw.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(measure_width);
            line.setPosition(QPointF(0, 0));
        }
        const bool one_line = line.isValid() && !layout.createLine().isValid();
        layout.endLayout();
        if (!one_line) {
            style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
            return;
        }
        natural = line.naturalTextWidth();
        height = static_cast<int>(std::ceil(line.height()));
    }
    const QSize text_size(static_cast<int>(std::ceil(natural)) + 2 * margin, height);
    const QRect cell = o.rect;
    const QRect text_box = o.showDecorationSelected
                               ? cell
                               : QStyle::alignedRect(o.direction, o.displayAlignment,
                                                     text_size.boundedTo(cell.size()), cell);
    const QRect text_rect = text_box.adjusted(margin, 0, -margin, 0);
    // Elided or wrapped text is the style's to draw.
    if (natural + overhang > text_rect.width()) {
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
    const QSize drawn(text_rect.width(), height);
    QPointF at = QStyle::alignedRect(o.direction, o.displayAlignment, drawn, text_rect).topLeft();
    const bool right = (o.displayAlignment & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
    if (right)
        at.rx() += text_rect.width() - measure_width;
    if (glyphs) {
        // Where the layout would put the line in its width, and its baseline.
        if (right)
            at.rx() += measure_width - natural;
        QGlyphRun run;
        run.setRawFont(unshaped.raw);
        run.setGlyphIndexes(glyphs->indexes);
        run.setPositions(glyphs->positions);
        p->drawGlyphRun(at + QPointF(0, unshaped.ascent), run);
    } else {
        line.draw(p, at);
    }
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
