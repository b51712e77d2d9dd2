// Orvane: the front panel of a two-channel storage scope on a serial line.

#include "window/orvane_form.h"
#include "window/screen_view.h"

#include <QApplication>
#include <QEvent>

namespace {

// With ORVANE_QUIT_AFTER_FIRST_FRAME=1 the program ends as soon as the window has first been
// painted, so that a script can time the start-up and read its memory; nothing else changes.
class QuitAfterFirstPaint : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued, so that the painted frame reaches the window system first.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::Orvane window;
    if (!window.Form_Load())
        return 0;
    QuitAfterFirstPaint quit_after_first_paint;
    if (qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_FIRST_FRAME") == 1)
        window.screen_view->installEventFilter(&quit_after_first_paint);
    window.show();
    return app.exec();
}
