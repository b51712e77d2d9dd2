#include "window/caption_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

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

// The largest point size, down from the widget's own, at which its caption fits.
int fitting_size(const QWidget* w) {
    QFont font = w->font();
    int size = font.pointSize();
    if (size <= 0)
        return size;
    const QString text = caption_of(w);
    const int room = caption_room(w);
    while (size > kSmallestPointSize && QFontMetrics(font).horizontalAdvance(text) > room) {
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

int caption_width(const QWidget* w) {
    return w->fontMetrics().horizontalAdvance(caption_of(w));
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
