// The keyboard: arrow keys on the scroll bars, one Tab stop per option group, and the shortcuts
// of the run modes and the waveform file. Every key does what the mouse does on the same control.

#include "window/orvane_form.h"
#include "window/tab_stops.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>

namespace orvane {

namespace {

// Qt's scroll bars invert their controls so that Up lowers a vertical bar's value; on a
// horizontal bar that same flag makes Right lower it. Right raises and Left lowers the value
// here on every bar, the way the handle moves on a horizontal one.
class ArrowKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        auto* bar = static_cast<QScrollBar*>(watched);
        bool forward = key == Qt::Key_Right;
        if (bar->orientation() == Qt::Horizontal && bar->isRightToLeft())
            forward = !forward;
        bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd
                                   : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
};

// The key is named in the control's tooltip, so that the tooltip is where a user finds it.
void shortcut(QWidget* window, const QKeySequence& keys, QAbstractButton* button) {
    auto* s = new QShortcut(keys, window);
    // click() is exactly a mouse click: a selected option stays selected and runs nothing.
    QObject::connect(s, &QShortcut::activated, button, &QAbstractButton::click);
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(button->toolTip(), keys.toString(QKeySequence::NativeText)));
}

} // namespace

void Orvane::set_up_keyboard() {
    auto* arrows = new ArrowKeys(this);
    for (QScrollBar* bar : {Vposch1, Vposch2, VScroll1, VScroll2, HScroll1, HScroll2})
        bar->installEventFilter(arrows);

    for (QButtonGroup* group : findChildren<QButtonGroup*>())
        one_tab_stop(group);

    shortcut(this, QKeySequence(Qt::Key_F5), Single_swp);
    shortcut(this, QKeySequence(Qt::Key_R), Auto_run);
    shortcut(this, QKeySequence(Qt::Key_S), One_shoot);
    shortcut(this, QKeySequence::Save, Save_data);
    shortcut(this, QKeySequence::Open, Load_data);
}

} // namespace orvane
