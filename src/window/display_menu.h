#pragma once
// The Display submenu of the screen's context menu: the reference, the math trace, averaging and
// persistence, each as the command line sets it, with a mark on what is on and the reference's
// name. A change redraws the shown frame at once, so that it also shows while acquisition stands.

#include <QObject>

#include <array>

class QAction;
class QActionGroup;
class QMenu;

namespace orvane {

class Orvane;

class DisplayMenu : public QObject {
    Q_OBJECT
  public:
    DisplayMenu(Orvane& window, QMenu& into);

    // Brings the marks and names up to date with what is on (after the command line, too).
    void show_choices();

    QMenu* menu = nullptr;
    QAction* set_reference = nullptr; // "Set reference from this frame"
    QAction* load_reference = nullptr;
    QAction* clear_reference = nullptr; // names the reference while one is on
    // Off, then the traces in the order kMathChoices gives them.
    std::array<QAction*, 6> math{};
    // Off, then 2, 4 ... 256 frames.
    std::array<QAction*, 9> average{};
    // Off, then 2, 4 ... 128 frames, then every frame.
    std::array<QAction*, 9> persistence{};
    QAction* clear_persistence = nullptr;

  private:
    void changed();

    Orvane& window_;
};

} // namespace orvane
