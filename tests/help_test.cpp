// What a first-time user can find: the Help window behind F1 and the menu, and the same keys in
// --help and the man page.

#include "core/texts/help_text.h"
#include "support/orvane_fixture.h"
#include "window/analysis_windows.h"
#include "window/frame_tools.h"
#include "window/help_window.h"
#include "window/window_place.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace orvane::testing {
namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

class HelpTest : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(HelpTest, F1OpensTheHelpWithEveryKeyAndTheMenuEndsWithHelpAndAbout) {
    FrameTools& tools = *window->frame_tools;
    const QList<QAction*> entries = tools.menu().actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[entries.size() - 2], tools.help);
    EXPECT_EQ(entries.back(), tools.about);
    EXPECT_EQ(tools.about->text(), "&About Orvane");

    EXPECT_EQ(tools.help_window(), nullptr);
    QTest::keyClick(window.get(), Qt::Key_F1);
    HelpWindow* help = tools.help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Orvane Help");
    const QString text = help->text();
    for (const KeyHelp& k : kKeyHelp) {
        EXPECT_TRUE(text.contains(qs(k.keys))) << k.keys;
        EXPECT_TRUE(text.contains(qs(k.does))) << k.does;
    }
    for (const char* topic : {"Right click", "Export samples...", "orvane.txt", "/dev/ttyS<n-1>",
                              "dialout", "orvane.conf"})
        EXPECT_TRUE(text.contains(QLatin1String(topic))) << topic;

    // About: the same window, scrolled to the version and the licence.
    auto* page = help->findChild<QTextBrowser*>();
    ASSERT_NE(page, nullptr);
    help->resize(400, 200);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
    tools.about->trigger();
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Orvane ") + ORVANE_VERSION));
    EXPECT_TRUE(text.contains(QStringLiteral("GPL-3.0-or-later")));
    tools.help->trigger();
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
}

// A menu entry the Help does not name is one the user never hears of; one it names that is not
// there is a promise the program breaks.
TEST_F(HelpTest, NamesEveryEntryOfTheScreensMenuAndOfEachAnalysisWindowsMenu) {
    FrameTools& tools = *window->frame_tools;
    tools.places_path = path("orvane.conf");
    tools.measurements->trigger();
    tools.spectrum->trigger();
    tools.xy->trigger();
    std::vector<QMenu*> menus{&tools.menu()};
    for (AnalysisWindow* w : std::initializer_list<AnalysisWindow*>{
             tools.measurements_window(), tools.spectrum_window(), tools.xy_window()}) {
        ASSERT_NE(w, nullptr);
        menus.push_back(&w->menu());
    }
    tools.help->trigger();
    const QString text = tools.help_window()->text();
    for (QMenu* menu : menus) {
        for (const QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                const QString entry = QString(a->text()).remove(u'&');
                EXPECT_TRUE(text.contains(entry)) << entry.toStdString();
            }
        }
    }
    for (const char* told : {"Logarithmic frequency axis", "Centre each channel on 0 V",
                             "Export spectrum...", "the mouse"})
        EXPECT_TRUE(text.contains(QLatin1String(told))) << told;
}

// Not at the window system's default place, over the scope's own window: beside it, level with
// its top, at its own reading size, and wholly on the screen.
TEST_F(HelpTest, OpensBesideTheMainWindowWhollyOnTheScreen) {
    window->frame_tools->places_path = path("orvane.conf");
    window->move(0, 0);
    QTest::keyClick(window.get(), Qt::Key_F1);
    HelpWindow* help = window->frame_tools->help_window();
    ASSERT_NE(help, nullptr);
    const QRect available = window->QWidget::screen()->availableGeometry();
    EXPECT_EQ(help->size(), QSize(620, 560));
    EXPECT_TRUE(available.contains(help->frameGeometry()));
    EXPECT_EQ(help->pos(),
              place_tool_window(window->frameGeometry(), help->frameGeometry().size(), available));
    EXPECT_NE(help->pos(), window->pos());
}

// A key added to the window but not to the table would be one the user never learns about.
TEST_F(HelpTest, EveryKeyTheWindowAnswersIsInTheTable) {
    QStringList listed;
    for (const KeyHelp& k : kKeyHelp)
        listed += qs(k.keys).split(QStringLiteral(", "));
    QList<QKeySequence> answered;
    for (const QShortcut* s : window->findChildren<QShortcut*>())
        answered += s->key();
    for (const QAction* a : window->actions())
        answered += a->shortcut();
    ASSERT_FALSE(answered.isEmpty());
    for (const QKeySequence& keys : answered)
        EXPECT_TRUE(listed.contains(keys.toString(QKeySequence::PortableText)))
            << keys.toString().toStdString();
}

TEST(HelpTexts, HelpOptionAndManPageListTheSameKeys) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ORVANE_PROGRAM_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running";
    const QString help = QString::fromUtf8(program.readAllStandardOutput());

    QFile man(QStringLiteral(ORVANE_MAN_PAGE));
    ASSERT_TRUE(man.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(man.readAll());
    const auto keys = page.indexOf(QStringLiteral("\n.SH KEYS\n"));
    ASSERT_GE(keys, 0);
    const QString section = page.mid(keys, page.indexOf(QStringLiteral("\n.SH "), keys + 1) - keys);

    EXPECT_TRUE(help.contains(QStringLiteral("F1 in the window shows the Help")));
    for (const KeyHelp& k : kKeyHelp) {
        EXPECT_TRUE(help.contains(QStringLiteral("  ") + qs(k.keys))) << k.keys;
        EXPECT_TRUE(help.contains(qs(k.does))) << k.does;
        EXPECT_TRUE(section.contains(qs(k.keys))) << k.keys;
        EXPECT_TRUE(section.contains(QLatin1Char('\n') + qs(k.does) + QLatin1Char('\n'))) << k.does;
    }
}

} // namespace
} // namespace orvane::testing
