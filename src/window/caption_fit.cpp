#include "window/caption_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <set>

namespace orvane {

namespace {

constexpr int kSmallestPointSize = 6;

QString caption_of(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->wordWrap() ? QString() : label->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    if (const auto* radio = qobject_cast<const QRadioButton*>(w))
        return radio->text();
    return {};
}

// Whether the caption's ink stays inside its control in `font`: its advance within the room the
// control gives it, and its glyphs' rows inside the control's height where the control's vertical
// alignment puts its line. A tall font's line may overhang while its glyphs do not, and where
// they land depends on the font's hinting, so the rows are found by drawing the caption.
bool fits(const QWidget* w, const QFont& font) {
    const QFontMetrics metrics(font);
    const QString text = caption_of(w);
    const int advance = metrics.horizontalAdvance(text);
    if (advance > caption_room(w))
        return false;
    if (qobject_cast<const QGroupBox*>(w))
        return true; // the style makes room for its title
    Qt::Alignment vertical = Qt::AlignVCenter;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        vertical = label->alignment() & Qt::AlignVertical_Mask;
    const int h = w->height();
    const int margin = metrics.height();
    QImage drawn(advance + 2 * margin, h + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.drawText(QRect(margin, margin, advance, h),
                     static_cast<int>(vertical) | Qt::TextDontClip, text);
    painter.end();
    const auto inked = [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        return std::any_of(row, row + drawn.width(), [](QRgb c) { return qAlpha(c) != 0; });
    };
    for (int y = 0; y < drawn.height(); ++y)
        if ((y < margin || y >= margin + h) && inked(y))
            return false;
    return true;
}

// The largest point size, down from the widget's own, at which its caption fits.
int fitting_size(const QWidget* w) {
    QFont font = w->font();
    int size = font.pointSize();
    if (size <= 0)
        return size;
    while (size > kSmallestPointSize && !fits(w, font)) {
        --size;
        font.setPointSize(size);
    }
    return size;
}

void set_point_size(QWidget* w, int size) {
    if (size <= 0 || size == w->font().pointSize())
        return;
    QFont font = w->font();
    font.setPointSize(size);
    w->setFont(font);
}

} // namespace

int caption_room(const QWidget* w) {
    if (caption_of(w).isEmpty())
        return -1;
    if (qobject_cast<const QGroupBox*>(w)) {
        // The title sits inside the frame's own margins on both sides.
        return w->width() -
               2 * w->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, w) / 3;
    }
    if (qobject_cast<const QRadioButton*>(w)) {
        return w->width() -
               w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) -
               w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    }
    return w->width();
}

void fit_wrapped_text(QLabel* label, const QString& text, int points) {
    if (points <= 0) { // a font given in pixels keeps its size
        label->setText(text);
        return;
    }
    const QRect room = label->contentsRect();
    const int flags = Qt::TextWordWrap | static_cast<int>(label->alignment());
    const auto height_of = [&](const QFont& font) {
        return QFontMetrics(font)
            .boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text)
            .height();
    };
    QFont font = label->font();
    int size = points;
    font.setPointSize(size);
    while (size > kSmallestPointSize && height_of(font) > room.height()) {
        --size;
        font.setPointSize(size);
    }
    label->setFont(font);
    if (height_of(font) <= room.height()) {
        label->setText(text);
        return;
    }
    const QFontMetrics metrics(font);
    const int lines = std::max(1, room.height() / metrics.lineSpacing());
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString shown;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(room.width());
        shown += i + 1 < lines
                     ? text.mid(line.textStart(), line.textLength())
                     : metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, room.width());
    }
    layout.endLayout();
    label->setText(shown);
}

void fit_captions(QWidget* root, const std::vector<CaptionGroup>& groups) {
    // The radios and labels inside a titled frame keep their size whatever the title gets: a size
    // set on the child itself is not inherited from the frame.
    for (QGroupBox* box : root->findChildren<QGroupBox*>()) {
        if (box->title().isEmpty())
            continue;
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QFont font = child->font();
            if (font.pointSize() > 0) {
                font.setPointSize(font.pointSize());
                child->setFont(font);
            }
        }
    }

    std::set<const QWidget*> grouped;
    for (const CaptionGroup& group : groups) {
        int size = 0;
        for (QWidget* w : group) {
            grouped.insert(w);
            if (caption_of(w).isEmpty())
                continue;
            const int fits = fitting_size(w);
            size = size == 0 ? fits : std::min(size, fits);
        }
        for (QWidget* w : group)
            set_point_size(w, size);
    }
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (grouped.count(w) == 0 && !caption_of(w).isEmpty())
            set_point_size(w, fitting_size(w));
    }
}

} // namespace orvane
