#pragma once
// No test may wait on a dialog that nobody answers. While the event loop runs (a modal dialog's
// own loop included) a timer looks for a modal window; one found fails the running test with
// what it says and is closed as through its window frame, so that the code under test goes on.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace orvane::testing {

inline std::string texts_of(const QWidget& window) {
    std::string out = "\"" + window.windowTitle().toStdString() + "\"";
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            out += " | " + label->text().toStdString();
    return out;
}

// A dialog that a test answers itself is not one left waiting, however slowly the machine gets to
// the answer: while a ScriptedModal lives the guard looks away. A dialog still up once the
// script has ended is caught as before.
inline int& scripted_modals() {
    static int count = 0;
    return count;
}

class ScriptedModal {
  public:
    ScriptedModal() { ++scripted_modals(); }
    ~ScriptedModal() { --scripted_modals(); }
    ScriptedModal(const ScriptedModal&) = delete;
    ScriptedModal& operator=(const ScriptedModal&) = delete;
};

// Installs the guard for the life of the returned timer.
inline QTimer* install_modal_guard(QObject* parent) {
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || scripted_modals() > 0)
            return;
        ADD_FAILURE() << "a modal window came up and would have waited for ever: "
                      << texts_of(*modal);
        modal->close();
    });
    timer->start(100);
    return timer;
}

} // namespace orvane::testing
