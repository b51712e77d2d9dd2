#include "window/panel_scroll.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace orvane {

QScrollArea* scroll_controls(QWidget& window, int bar) {
    const QSize size = window.size();
    const QPointer<QWidget> focused = window.focusWidget();
    QList<QWidget*> controls;
    for (QObject* child : window.children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            controls.push_back(w);
    auto* area = new QScrollArea(&window);
    area->setObjectName(QStringLiteral("scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control as before, never to the area itself.
    area->setFocusPolicy(Qt::NoFocus);
    // Made inside the window: a control moved to a widget of another window would be taken out
    // of this window's Tab order and put at its end.
    auto* inside = new QWidget(area->viewport());
    inside->setObjectName(QStringLiteral("controls"));
    inside->setFixedSize(size);
    // In the order they were made, which is the order they are drawn in: a caption stays over
    // its frame.
    for (QWidget* w : controls) {
        const QRect at = w->geometry();
        const bool hidden = w->isHidden();
        w->setParent(inside);
        w->setGeometry(at);
        w->setVisible(!hidden);
    }
    area->setWidget(inside);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    window.setMaximumSize(size + QSize(bar, bar));
    window.resize(size);
    area->show();
    // However the focus comes to a control (Tab, an arrow within a group, a shortcut), the
    // control is brought into view.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (now && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now);
    });
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    return area;
}

} // namespace orvane
