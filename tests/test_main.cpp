// One QApplication for all tests, offscreen, with its own config and runtime folders and its own
// choice of default font, so that no test reads or writes the user's settings or depends on the
// machine's fonts, and no test waits on a modal window.

#include "support/modal_guard.h"
#include "support/row_font.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("FONTCONFIG_FILE", ORVANE_TEST_FONTS, 0);
    QTemporaryDir home;
    const QByteArray base = home.path().toLocal8Bit();
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    if (!orvane::testing::take_row_font())
        return 1;
    orvane::testing::install_modal_guard(&app);
    return RUN_ALL_TESTS();
}
