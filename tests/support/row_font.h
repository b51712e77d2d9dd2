#pragma once
// A test run for one default font: ORVANE_TEST_FONT="Family:points" names the family that the
// run's fontconfig configuration must give as the application's default, and the point size a
// desktop would set. A run whose configuration does not give that family stops at once: its
// results would say nothing about the font it names.

#include <QApplication>
#include <QFontInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace orvane::testing {

// Applies the row's size; false (with the reason on stderr) when the font is not the one named.
inline bool take_row_font() {
    const char* row = std::getenv("ORVANE_TEST_FONT");
    if (!row)
        return true;
    const QString text = QString::fromLocal8Bit(row);
    const qsizetype colon = text.lastIndexOf(u':');
    const QString family = text.left(colon);
    bool ok = false;
    const int points = text.mid(colon + 1).toInt(&ok);
    if (colon < 0 || !ok || points <= 0) {
        std::fprintf(stderr, "ORVANE_TEST_FONT=%s: expected Family:points\n", row);
        return false;
    }
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
    const QString given = QFontInfo(QApplication::font()).family();
    if (given != family) {
        std::fprintf(stderr, "the default font is %s, not %s: is its package installed?\n",
                     qPrintable(given), qPrintable(family));
        return false;
    }
    return true;
}

} // namespace orvane::testing
