// Orvane: the front panel of a two-channel storage scope on a serial line.

#include "display/orvane_form.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::Orvane window;
    if (!window.Form_Load())
        return 0;
    window.show();
    return app.exec();
}
