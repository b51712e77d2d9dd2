#include "drawing/screen_notes.h"

#include "drawing/overlay_drawing.h"
#include "drawing/screen_inputs.h"

#include <QColor>
#include <QFontMetrics>
#include <QString>

namespace orvane {

namespace {

// Where the readouts of the top line start, and the right-hand graticule line.
constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kRight = 507;

} // namespace

std::vector<ScreenNote> overlay_legend(const DisplayChoices& choices, const ScreenTraces* reference,
                                       const ScreenTraces& live) {
    std::vector<ScreenNote> legend;
    if (reference) {
        if (reference->shows_ch1())
            legend.push_back({"Ref CH1", kCh1ReferenceColour});
        if (reference->shows_ch2())
            legend.push_back({"Ref CH2", kCh2ReferenceColour});
    }
    if (choices.math)
        legend.push_back({"Math " + std::string(math_choice(*choices.math).label), kMathColour});
    // The live traces are the mean: named in the readouts' white, as they keep their colours.
    if (choices.average > 0)
        legend.push_back({"Average " + std::to_string(choices.average), kTextColour});
    if (choices.persistence) {
        const QRgb channel = live.shows_ch1() || !live.shows_ch2() ? kCh1Colour : kCh2Colour;
        legend.push_back({"Persistence", persisted_colour(channel, 1, *choices.persistence)});
    }
    return legend;
}

std::string lost_port_note(int port) {
    return "COM" + std::to_string(port) + ": no connection";
}

std::vector<PlacedNote> place_screen_notes(const QFont& font, const ScreenNotes& notes) {
    std::vector<PlacedNote> placed;
    const QFontMetrics m(font);
    const auto text_of = [](const std::string& s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    };
    // The readouts' first line is at kTop; the notes start on the line below it.
    int at = kTop + m.lineSpacing();
    for (const ScreenNote& note : notes.legend) {
        placed.push_back({QPoint(kLeft, at), text_of(note.text), note.colour});
        at += m.lineSpacing();
    }
    int right = kTop + m.lineSpacing();
    const auto place_right = [&](const std::string& s, QRgb colour) {
        const QString text = text_of(s);
        placed.push_back({QPoint(kRight - m.horizontalAdvance(text), right), text, colour});
        right += m.lineSpacing();
    };
    if (!notes.lost.empty())
        place_right(notes.lost, kLostPortColour);
    if (!notes.stop.text.empty())
        place_right(notes.stop.text, notes.stop.colour);
    return placed;
}

QRect screen_notes_rect(const QFont& font, const ScreenNotes& notes) {
    const QFontMetrics m(font);
    QRect all;
    for (const PlacedNote& note : place_screen_notes(font, notes))
        all |= QRect(note.top_left, QSize(m.horizontalAdvance(note.text), m.height()));
    // A pixel around for antialiasing.
    return all.isNull() ? all : all.adjusted(-1, -1, 1, 1);
}

void paint_screen_notes(QPainter& painter, const QFont& font, const ScreenNotes& notes) {
    if (notes.empty())
        return;
    painter.save();
    painter.setFont(font);
    const QFontMetrics m(font);
    for (const PlacedNote& note : place_screen_notes(font, notes)) {
        // On black, so that a dim colour stays readable over the traces it names.
        painter.fillRect(QRect(note.top_left, QSize(m.horizontalAdvance(note.text), m.height())),
                         Qt::black);
        painter.setPen(QColor(note.colour));
        painter.drawText(
            QRect(note.top_left, QSize(m.horizontalAdvance(note.text) + 1, m.height())),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, note.text);
    }
    painter.restore();
}

} // namespace orvane
