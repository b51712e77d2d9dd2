// Saving onto a path that is not a regular file: a named pipe, a device node, a link to either.
// The save replaces a file through a rename, which would delete the pipe or the device and put
// a regular file in its place (as root, even /dev/null or a serial device). It must refuse,
// name the path and say why, and leave the thing exactly as it was. A regular file, also one
// reached through a link, is still replaced, and keeps its owner, group and mode.

#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

namespace orvane::testing {
namespace {

struct Node {
    bool exists = false;
    mode_t mode = 0;
    dev_t rdev = 0;
    ino_t ino = 0;
    bool operator==(const Node&) const = default;
};

Node node_at(const QString& path) {
    struct stat st {};
    if (::lstat(path.toLocal8Bit().constData(), &st) != 0)
        return {};
    return {true, st.st_mode, st.st_rdev, st.st_ino};
}

class SaveTarget : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
            return chosen;
        };
        start();
        port->received = std::string(4096, '8');
        window->Single_swp_Click();
    }
    QString chosen;
};

struct TargetCase {
    const char* name;
    // Makes the target at `path` inside `folder`; returns the path the save is given, or an
    // empty string with `skip` set when this system cannot make it.
    std::function<QString(const QString& folder, std::string& skip)> make;
    const char* reason;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

QString fifo_in(const QString& folder, std::string&) {
    const QString p = folder + "/pipe";
    EXPECT_EQ(::mkfifo(p.toLocal8Bit().constData(), 0600), 0);
    return p;
}

// A node of its own for the null device: were it replaced, nothing of the system would be lost.
QString null_device_in(const QString& folder, std::string& skip) {
    const QString p = folder + "/null";
    if (::mknod(p.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        skip = "making a device node needs root";
        return {};
    }
    return p;
}

QString link_to(const QString& folder, const QString& target) {
    const QString p = folder + "/link";
    EXPECT_TRUE(QFile::link(target, p));
    return p;
}

class SaveTargets : public SaveTarget, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(SaveTargets, AreRefusedWithTheirPathAndLeftAlone) {
    const TargetCase& c = GetParam();
    const QString folder = path("targets");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::string skip;
    chosen = c.make(folder, skip);
    if (chosen.isEmpty())
        GTEST_SKIP() << skip;
    const QStringList listing = entries(folder);
    std::vector<Node> before;
    for (const QString& e : listing)
        before.push_back(node_at(folder + "/" + e));
    const QString title = window->windowTitle();

    window->Save_data_Click();

    EXPECT_EQ(entries(folder), listing) << "something was left beside it or taken away";
    for (int i = 0; i < listing.size(); ++i)
        EXPECT_TRUE(node_at(folder + "/" + listing[i]) == before[static_cast<std::size_t>(i)])
            << listing[i].toStdString() << " was replaced";
    ASSERT_EQ(messages.size(), 1u);
    const std::string shown = QFileInfo(chosen).absoluteFilePath().toStdString();
    EXPECT_EQ(messages[0].find("Save: Could not save " + shown + ": "), 0u) << messages[0];
    EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("not a regular file"), std::string::npos) << messages[0];
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(window->acquisition().timer().Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    NotRegular, SaveTargets,
    ::testing::Values(
        TargetCase{"ANamedPipe", fifo_in, "named pipe"},
        TargetCase{"ALinkToANamedPipe",
                   [](const QString& f, std::string& s) { return link_to(f, fifo_in(f, s)); },
                   "named pipe"},
        TargetCase{"ADeviceNode", null_device_in, "device"},
        // Without root the link may point at the real /dev/null: nothing could replace it.
        TargetCase{"ALinkToADeviceNode",
                   [](const QString& f, std::string& s) {
                       const QString node =
                           ::geteuid() == 0 ? null_device_in(f, s) : QStringLiteral("/dev/null");
                       return node.isEmpty() ? node : link_to(f, node);
                   },
                   "device"}),
    RowName());

// A regular file reached through a link is still replaced, at the link's target, in one
// rename; the link stays a link.
TEST_F(SaveTarget, ALinkToARegularFileReplacesItsTarget) {
    const QString target = path("real.txt");
    put_file(target, "old\r\n");
    chosen = link_to(dir.path(), target);
    window->Save_data_Click();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(QFileInfo(chosen).isSymLink());
    EXPECT_TRUE(read_file("real.txt").ends_with(std::string(4096, '8') + "\r\n"));
}

// Root saving over a user's file must leave it the user's, and keep its mode.
TEST_F(SaveTarget, AFileOfAnotherUserKeepsItsOwnerGroupAndMode) {
    const passwd* nobody = getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "only root can save over a file that another user owns";
    const QString file = path("theirs.txt");
    put_file(file, "old\r\n");
    const QByteArray native = file.toLocal8Bit();
    ASSERT_EQ(::chown(native.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    chosen = file;
    window->Save_data_Click();
    EXPECT_TRUE(messages.empty()) << messages.front();
    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(read_file("theirs.txt").ends_with(std::string(4096, '8') + "\r\n"));
}

} // namespace
} // namespace orvane::testing
