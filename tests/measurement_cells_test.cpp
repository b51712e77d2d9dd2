// The Measurements table's values, painted without the style's item machinery, look exactly as
// the style paints them: every pixel of the cells, whatever they hold and in every state a cell
// can be in.

#include "core/frame/frame_samples.h"
#include "support/pixel_differences.h"
#include "window/analysis_windows.h"
#include "window/value_cells.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvane::testing {
namespace {

class MeasurementCells : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<MeasurementsWindow>(nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        table = window->table();
        ASSERT_NE(dynamic_cast<ValueCellDelegate*>(table->itemDelegate()), nullptr);
    }

    // The cells as they are painted, and as the style alone paints the same cells.
    std::pair<QImage, QImage> both() {
        const QImage ours = table->viewport()->grab().toImage();
        QStyledItemDelegate style_only;
        QAbstractItemDelegate* kept = table->itemDelegate();
        table->setItemDelegate(&style_only);
        const QImage theirs = table->viewport()->grab().toImage();
        table->setItemDelegate(kept);
        return {ours, theirs};
    }

    std::unique_ptr<MeasurementsWindow> window;
    QTableWidget* table = nullptr;
};

TEST_F(MeasurementCells, LookAsTheStylePaintsThem) {
    struct Case {
        const char* name;
        std::function<void(QTableWidget&)> make;
    };
    const Case cases[] = {
        {"before the first frame", [](QTableWidget&) {}},
        {"values of every kind",
         [](QTableWidget& t) {
             const char* texts[] = {"3.920 V",   "1.960 V",   "-1.960 V", "0.000 mV",
                                    "1.386 V",   "50.00 Hz",  "20.00 ms", "50.0 %",
                                    "-12.34 mV", "999.9 kHz", "1.000 us", "0.1 %",
                                    "-0.002 V",  "1.234 MHz", "123.4 s",  "100.0 %"};
             for (int i = 0; i < 16; ++i)
                 t.item(i % 8, i / 8)->setText(QString::fromLatin1(texts[i]));
         }},
        {"the math column shown",
         [this](QTableWidget& t) {
             // As a frame with a math trace brings it.
             window->show_frame(frame_samples("", 0.02f, 0.02f, 0.0002f), MathOp::Ch1MinusCh2);
             ASSERT_EQ(t.columnCount(), 3);
             for (int r = 0; r < 8; ++r)
                 t.item(r, 2)->setText(QStringLiteral("-%1.5 mV").arg(r * 111));
         }},
        // Too wide for the column: the style elides it; with a space, it may wrap.
        {"texts that do not fit",
         [](QTableWidget& t) {
             t.item(0, 0)->setText(QStringLiteral("-123456789.123456789 mV"));
             t.item(1, 0)->setText(QStringLiteral("1234567890123456789012345"));
             t.item(2, 1)->setText(QStringLiteral("two\nlines"));
             t.item(3, 1)->setText(QString());
         }},
        {"a cell selected and another current with the focus",
         [](QTableWidget& t) {
             t.setFocus();
             t.setCurrentCell(4, 1);
             t.item(2, 0)->setSelected(true);
         }},
        {"cells aligned left, and one with a background",
         [](QTableWidget& t) {
             t.item(5, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
             t.item(6, 1)->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
             t.item(7, 1)->setBackground(QColor(200, 230, 200));
         }},
        {"the table disabled", [](QTableWidget& t) { t.setEnabled(false); }},
    };
    // Each case on top of the ones before, as a window that lives through them would be.
    for (const Case& c : cases) {
        c.make(*table);
        const auto [ours, theirs] = both();
        ASSERT_FALSE(ours.isNull()) << c.name;
        EXPECT_TRUE(ours == theirs) << c.name << ": " << differences(ours, theirs);
        // Text was painted: not two empty pictures.
        QImage empty(ours.size(), ours.format());
        empty.setDevicePixelRatio(ours.devicePixelRatio());
        empty.fill(ours.pixel(0, ours.height() - 1));
        EXPECT_FALSE(ours == empty) << c.name;
    }
}

// The glyphs a value is drawn with unshaped are the shaper's own, and a font whose shaping would
// change them (or that the layout would space or decorate) is left to the layout.
TEST(UnshapedValueGlyphs, OnlyWhereShapingLeavesTheValuesAlone) {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const UnshapedGlyphs g = unshaped_glyphs(fixed);
    ASSERT_TRUE(g.raw.isValid()) << fixed.key().toStdString();
    for (const char* value : {"-12.34 mV", "999.9 kHz", "100.0 %"}) {
        QTextLayout layout(QString::fromLatin1(value), fixed);
        layout.beginLayout();
        layout.createLine().setPosition(QPointF(0, 0));
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << value;
        qreal x = 0;
        for (qsizetype i = 0; i < runs[0].glyphIndexes().size(); ++i) {
            const auto c = static_cast<unsigned char>(value[i]);
            EXPECT_EQ(runs[0].glyphIndexes()[i], g.glyph[c]) << value << " at " << i;
            EXPECT_EQ(runs[0].positions()[i], QPointF(x, g.ascent)) << value << " at " << i;
            x += g.advance[c];
        }
    }

    const auto with = [&](const std::function<void(QFont&)>& change) {
        QFont f = fixed;
        change(f);
        return f;
    };
    const struct {
        const char* name;
        QFont font;
    } refused[] = {
        // Kerns "V." closer.
        {"a proportional font with kerning", QFont(QStringLiteral("DejaVu Sans"))},
        {"underlined", with([](QFont& f) { f.setUnderline(true); })},
        {"letter spacing", with([](QFont& f) { f.setLetterSpacing(QFont::AbsoluteSpacing, 1); })},
        {"small capitals", with([](QFont& f) { f.setCapitalization(QFont::SmallCaps); })},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(unshaped_glyphs(r.font).raw.isValid()) << r.name;
}

} // namespace
} // namespace orvane::testing
