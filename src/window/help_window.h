#pragma once
// The Help window: keys, mouse, menus and windows, files and ports, and About at its end. It is
// the one place a first-time user finds what the right-click menu and the keys do.

#include <QWidget>

class QTextBrowser;

namespace orvane {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent);
    // The page from its top, or from the version and licence.
    void show_help();
    void show_about();
    QString text() const;

  private:
    QTextBrowser* page_ = nullptr;
};

} // namespace orvane
