// orvane_bare_window: the floor of a start-up, Qt alone. A plain top-level window of the main
// window's size, shown and ended after its first paint as the program is with
// ORVANE_QUIT_AFTER_FIRST_FRAME=1; bench/measure.sh starts both the same way, so that the
// program's start-up time and memory can be read against what any Qt Widgets window costs.
//
//   orvane_bare_window [--text]
//
// With --text the window also shows one word in a label: the first text any program draws loads
// the fonts the machine has, a floor of its own for a window of captions.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <cstring>

namespace {

class QuitAfterFirstPaint : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    // 10110 x 7215 twips at 15 twips a pixel, as the main window.
    window.resize(674, 481);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("Load"), &window))->setGeometry(536, 432, 57, 41);
    QuitAfterFirstPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return QApplication::exec();
}
