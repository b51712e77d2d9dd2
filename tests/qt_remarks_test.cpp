// Qt's remarks about a missing runtime folder and offscreen size hints go; its other messages
// reach whatever handled them before.

#include "platform/qt_remarks.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::testing {
namespace {

std::vector<std::string> passed_on;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    passed_on.push_back(message.toStdString());
}

TEST(QtRemarks, OnlyTheIdleOnesAreDropped) {
    const QtMessageHandler before = qInstallMessageHandler(capture);
    drop_idle_qt_remarks();
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-me'");
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("QStandardPaths: wrong permissions on runtime directory /tmp, 0777 instead of 0700");
    qInfo("QStandardPaths: XDG_RUNTIME_DIR not set, but only as information");
    qWarning("something else");
    qInstallMessageHandler(before);
    EXPECT_EQ(passed_on, (std::vector<std::string>{
                             "QStandardPaths: wrong permissions on runtime directory /tmp, 0777 "
                             "instead of 0700",
                             "QStandardPaths: XDG_RUNTIME_DIR not set, but only as information",
                             "something else"}));
}

} // namespace
} // namespace orvane::testing
