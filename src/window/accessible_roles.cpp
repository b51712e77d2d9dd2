#include "window/accessible_roles.h"

#include "window/analysis_windows.h"
#include "window/screen_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>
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

constexpr const char* kAlert = "orvane_alert";
void (*tests_listening)(QAccessibleEvent*) = nullptr;

class AlertLabel : public QAccessibleWidget {
  public:
    explicit AlertLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* roles(const QString&, QObject* object) {
    if (auto* label = qobject_cast<QLabel*>(object); label && label->property(kAlert).toBool())
        return new AlertLabel(label);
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

void mark_as_alert(QLabel* label) {
    install_accessible_roles();
    label->setProperty(kAlert, true);
}

bool readers_listening() {
    return tests_listening || QAccessible::isActive();
}

void tell_readers(QAccessibleEvent& event) {
    if (tests_listening)
        tests_listening(&event);
    QAccessible::updateAccessibility(&event);
}

void listen_for_tests(void (*heard)(QAccessibleEvent*)) {
    tests_listening = heard;
}

void announce_alert(QLabel* label) {
    if (!readers_listening())
        return;
    QAccessibleEvent named(label, QAccessible::NameChanged);
    tell_readers(named);
    QAccessibleEvent alert(label, QAccessible::Alert);
    tell_readers(alert);
}

void set_description(QWidget* w, const QString& description) {
    if (w->accessibleDescription() != description)
        w->setAccessibleDescription(description);
}

} // namespace orvane
