#include "window/accessible_roles.h"

#include "window/analysis_windows.h"
#include "window/screen_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace orvane {

namespace {

// Our own top-level windows made straight from QWidget; dialogs and menus have their roles.
bool plain_window(const QWidget* w) {
    if (!w->isWindow())
        return false;
    const QMetaObject* m = w->metaObject();
    if (!QByteArray(m->className()).startsWith("orvane::"))
        return false;
    while (m && QByteArray(m->className()).startsWith("orvane::"))
        m = m->superClass();
    return m == &QWidget::staticMetaObject;
}

QAccessibleInterface* roles(const QString&, QObject* object) {
    if (auto* view = qobject_cast<ScreenView*>(object))
        return new QAccessibleWidget(view, QAccessible::Graphic);
    if (auto* picture = qobject_cast<PictureView*>(object))
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    auto* w = qobject_cast<QWidget*>(object);
    if (w && plain_window(w))
        return new QAccessibleWidget(w, QAccessible::Window);
    return nullptr;
}

} // namespace

void install_accessible_roles() {
    static const bool installed = [] {
        QAccessible::installFactory(roles);
        return true;
    }();
    (void)installed;
}

void set_description(QWidget* w, const QString& description) {
    if (w->accessibleDescription() != description)
        w->setAccessibleDescription(description);
}

} // namespace orvane
