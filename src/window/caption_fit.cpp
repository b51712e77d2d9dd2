#include "window/caption_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <functional>

namespace orvane {

namespace {

constexpr int kSmallestPointSize = 6;

// Shrinks the widget's font while `needed(metrics)` exceeds `room`.
void shrink_to_fit(QWidget* w, int room, const std::function<int(const QFontMetrics&)>& needed) {
    QFont font = w->font();
    int size = font.pointSize();
    if (size <= 0)
        return;
    while (size > kSmallestPointSize && needed(QFontMetrics(font)) > room) {
        --size;
        font.setPointSize(size);
    }
    if (size != w->font().pointSize())
        w->setFont(font);
}

} // namespace

void fit_captions(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->wordWrap() || label->text().isEmpty())
            continue;
        const QString text = label->text();
        shrink_to_fit(label, label->width(),
                      [&](const QFontMetrics& m) { return m.horizontalAdvance(text); });
    }
    for (QGroupBox* box : root->findChildren<QGroupBox*>()) {
        if (box->title().isEmpty())
            continue;
        const QString text = box->title();
        // The title sits inside the frame's own margins on both sides.
        const int margins =
            2 * box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, box) / 3;
        shrink_to_fit(box, box->width() - margins,
                      [&](const QFontMetrics& m) { return m.horizontalAdvance(text); });
        // The radios and labels inside keep the normal font.
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setFont(root->font());
    }
    for (QRadioButton* radio : root->findChildren<QRadioButton*>()) {
        if (radio->text().isEmpty())
            continue;
        const QString text = radio->text();
        const int indicator =
            radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
            radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
        shrink_to_fit(radio, radio->width() - indicator,
                      [&](const QFontMetrics& m) { return m.horizontalAdvance(text); });
    }
}

} // namespace orvane
