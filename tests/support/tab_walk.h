#pragma once
// Walking a window's Tab order by pressing the keys, as a keyboard user does: where focus goes,
// whether it comes back, and which of the window's controls it never reached.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::testing {

struct TabWalk {
    // The focus after each press, `start` not counted until it comes round again.
    std::vector<QWidget*> stops;
    // Focus came back to `start` within the presses allowed.
    bool came_back = false;
};

// Presses `key` (Tab or Backtab) from `start`, which must have the focus in an active window,
// until the focus is back at `start`, leaves the window, or `limit` presses have gone by.
inline TabWalk walk_tabs(QWidget* start, Qt::Key key = Qt::Key_Tab, int limit = 200) {
    TabWalk walk;
    QWidget* const window = start->window();
    QWidget* at = start;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(at, key);
        at = QApplication::focusWidget();
        if (!at || at->window() != window)
            break;
        if (at == start) {
            walk.came_back = true;
            break;
        }
        walk.stops.push_back(at);
    }
    return walk;
}

// The object names of the window's shown and enabled buttons, check boxes, combo boxes, spin
// boxes, line edits and text fields that the walk never reached.
inline std::vector<std::string> unreached_controls(QWidget* window, QWidget* start,
                                                   const TabWalk& walk) {
    std::vector<std::string> missed;
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            // A combo box's or a spin box's own line edit is reached through it.
            (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()) &&
             !qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
            controls.push_back(w);
    for (QWidget* w : controls) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || w == start)
            continue;
        // A line edit's clear button, a table's corner button and the like belong to their
        // control.
        if (qobject_cast<QAbstractButton*>(w) &&
            (qobject_cast<QLineEdit*>(w->parentWidget()) ||
             qobject_cast<QAbstractItemView*>(w->parentWidget())))
            continue;
        // Tab enters a group of options on one of them; the arrows go to the others.
        const auto same_group = [w](const QWidget* stop) {
            const auto* a = qobject_cast<const QRadioButton*>(w);
            const auto* b = qobject_cast<const QRadioButton*>(stop);
            return a && b && a->autoExclusive() && b->autoExclusive() &&
                   a->parentWidget() == b->parentWidget();
        };
        if (same_group(start) ||
            std::find_if(walk.stops.begin(), walk.stops.end(), same_group) != walk.stops.end())
            continue;
        if (std::find(walk.stops.begin(), walk.stops.end(), w) == walk.stops.end())
            missed.push_back(w->objectName().isEmpty() ? w->metaObject()->className()
                                                       : w->objectName().toStdString());
    }
    return missed;
}

} // namespace orvane::testing
