#pragma once
// The picture box that shows `screen`: a sunken 2-pixel border around the persistent image.
// Uncovering the window repaints from the image; the program never redraws for that.

#include "platform/screen.h"

#include <QFrame>

#include <functional>

namespace orvane {

class ScreenView : public QFrame {
    Q_OBJECT
  public:
    ScreenView(Screen& screen, QWidget* parent);

    std::function<void()> on_click;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Screen& screen_;
    bool pressed_ = false;
};

} // namespace orvane
