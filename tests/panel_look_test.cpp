// The front panel as it looks: cursor bars that show their position on every style, one font
// size per caption group, whole option indicators, captions over their options, the port
// dialog's frame at its top, and a tooltip and a name on every control.

#include "support/orvane_fixture.h"
#include "window/caption_fit.h"
#include "window/screen_view.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

using PanelLook = OrvaneFixture;

QRect indicator_of(const QRadioButton* r) {
    QStyleOptionButton option;
    option.initFrom(r);
    return r->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, r);
}

// Columns and rows of `image` inside `area` whose pixels differ from `background`.
QRect ink(const QImage& image, const QRect& area, QRgb background) {
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                found |= QRect(x, y, 1, 1);
    return found;
}

// One row a style, each with a window made fresh under it: a style applies to the widgets made
// after it is set.
class CursorBarLook : public PanelLook, public ::testing::WithParamInterface<std::string> {
  protected:
    void SetUp() override {
        original = QApplication::style()->name();
        QApplication::setStyle(QString::fromStdString(GetParam()));
        PanelLook::SetUp();
    }
    void TearDown() override {
        PanelLook::TearDown();
        window.reset();
        QApplication::setStyle(original);
    }
    QString original;
};

TEST_P(CursorBarLook, TheShortCursorBarsShowTheirPosition) {
    for (QScrollBar* bar :
         {window->VScroll1, window->VScroll2, window->HScroll1, window->HScroll2}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        std::vector<QImage> looks;
        for (const int value :
             {bar->minimum(), (bar->minimum() + bar->maximum()) / 2, bar->maximum()}) {
            bar->setValue(value);
            looks.push_back(bar->grab().toImage());
        }
        EXPECT_NE(looks[0], looks[1]);
        EXPECT_NE(looks[1], looks[2]);
        EXPECT_NE(looks[0], looks[2]);
    }
}

// Every style this Qt has (Windows and Fusion at least; plugins may add more).
std::vector<std::string> style_names() {
    std::vector<std::string> names;
    for (const QString& key : QStyleFactory::keys())
        names.push_back(key.toStdString());
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryStyle, CursorBarLook, ::testing::ValuesIn(style_names()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             std::string name = row.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(PanelLook, EachCaptionGroupHasOneFontSizeTheLargestAtWhichAllFit) {
    start();
    Com_sel* dialog = nullptr;
    dialog_script = [&](Com_sel& d) { dialog = &d; };
    window->Comport_Click();
    ASSERT_NE(dialog, nullptr);
    const auto& labels = window->row_labels;
    const struct {
        const char* name;
        CaptionGroup members;
    } groups[] = {
        {"volts/div labels", CaptionGroup(labels.begin(), labels.begin() + 8)},
        {"coupling labels", CaptionGroup(labels.begin() + 8, labels.end())},
        {"display-mode captions",
         CaptionGroup(window->mode_captions.begin(), window->mode_captions.end())},
        {"time-base captions",
         CaptionGroup(window->tbase_captions.begin(), window->tbase_captions.end())},
        {"port numbers", CaptionGroup(dialog->Option.begin(), dialog->Option.end())},
    };
    const int normal = QApplication::font().pointSize();
    for (const auto& g : groups) {
        SCOPED_TRACE(g.name);
        const int size = g.members.front()->font().pointSize();
        bool one_fits_no_larger = size == normal;
        for (QWidget* w : g.members) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_EQ(w->font().pointSize(), size);
            EXPECT_LE(caption_width(w), caption_room(w));
            QFont larger = w->font();
            larger.setPointSize(size + 1);
            if (QFontMetrics(larger).horizontalAdvance(w->property("text").toString()) >
                caption_room(w))
                one_fits_no_larger = true;
        }
        EXPECT_TRUE(one_fits_no_larger) << "a size larger than " << size << " fits them all";
    }
    // "50mV" and "13" were the ones cut to a smaller size than their neighbours.
    EXPECT_EQ(labels[1]->font().pointSize(), labels[0]->font().pointSize());
    EXPECT_EQ(dialog->Option[12]->font().pointSize(), dialog->Option[0]->font().pointSize());
}

TEST_F(PanelLook, EveryOptionIndicatorIsWholeInsideItsControl) {
    start();
    Com_sel* dialog = nullptr;
    dialog_script = [&](Com_sel& d) { dialog = &d; };
    window->Comport_Click();
    ASSERT_NE(dialog, nullptr);
    QList<QRadioButton*> options = window->findChildren<QRadioButton*>();
    options.append(QList<QRadioButton*>(dialog->Option.begin(), dialog->Option.end()));
    for (QRadioButton* r : options) {
        SCOPED_TRACE(r->objectName().toStdString());
        const QRect indicator = indicator_of(r);
        EXPECT_TRUE(r->rect().contains(indicator))
            << indicator.y() << "+" << indicator.height() << " in " << r->height();
        // Drawn whole: nothing of the circle on the control's first or last row.
        const QImage look = r->grab().toImage();
        const QRgb background = look.pixel(look.width() - 1, look.height() / 2);
        const QRect columns(indicator.left(), 0, indicator.width(), 1);
        EXPECT_FALSE(ink(look, columns, background).isValid()) << "cut at the top";
        EXPECT_FALSE(ink(look, columns.translated(0, look.height() - 1), background).isValid())
            << "cut at the bottom";
    }
    // The coupling columns stay alike: the taller options get the same indicator.
    EXPECT_EQ(indicator_of(window->Ch1_dc()).size(), indicator_of(option("Ch1_ac")).size());
}

TEST_F(PanelLook, FrameCaptionWordsStandCentredOverTheirOptionsAboveTheBorder) {
    start();
    const struct {
        QGroupBox* frame;
        std::vector<QRadioButton*> options;
        std::vector<QLabel*> captions;
        std::vector<std::string> words;
    } frames[] = {
        {window->DispFrame,
         {window->Mode_CH1, window->Mode_ALT, window->Mode_CH2},
         {window->mode_captions.begin(), window->mode_captions.end()},
         {"CH1", "ALT", "CH2"}},
        {window->TbaseFrame,
         {window->Tbase.begin(), window->Tbase.end()},
         {window->tbase_captions.begin(), window->tbase_captions.end()},
         {"500uS", "1mS", "2mS", "5mS", "10mS", "20mS", "50mS", "0.1S", "0.2S"}},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame->objectName().toStdString());
        const QImage look = f.frame->grab().toImage();
        const QRgb background = look.pixel(0, 0);
        // The border's top row, right of the last word.
        const int right_column = f.frame->width() - 4;
        int border = 0;
        while (border < look.height() && look.pixel(right_column, border) == background)
            ++border;
        for (size_t i = 0; i < f.options.size(); ++i) {
            SCOPED_TRACE(f.words[i]);
            EXPECT_EQ(f.captions[i]->text().toStdString(), f.words[i]);
            const QRect word =
                ink(look, f.captions[i]->geometry().intersected(look.rect()), background);
            ASSERT_TRUE(word.isValid());
            const QRect indicator = indicator_of(f.options[i]).translated(f.options[i]->pos());
            // Centres doubled, to compare in whole numbers.
            const int word_centre = word.left() + word.right();
            const int option_centre = indicator.left() + indicator.right();
            EXPECT_LE(std::abs(word_centre - option_centre), 2 * 2);
            EXPECT_LT(word.bottom(), border);
            EXPECT_LT(border, indicator.top());
        }
    }
}

TEST_F(PanelLook, ThePortDialogFrameIsDrawnFromItsTop) {
    Com_sel* dialog = nullptr;
    dialog_script = [&](Com_sel& d) { dialog = &d; };
    start();
    window->Comport_Click();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame1->geometry(), QRect(8, 0, 401, 89));
    const QImage look = dialog->Frame1->grab().toImage();
    const QRgb background = dialog->palette().color(QPalette::Window).rgb();
    // The top border is on row 0 along the middle of the frame, and the bottom one on its last.
    const QRect drawn = ink(look, QRect(look.width() / 2, 0, 1, look.height()), background);
    EXPECT_EQ(drawn.top(), 0);
    EXPECT_EQ(drawn.bottom(), look.height() - 1);
}

TEST_F(PanelLook, EveryControlHasATooltipAndAnAccessibleNameOfItsOwn) {
    start();
    Com_sel* dialog = nullptr;
    dialog_script = [&](Com_sel& d) { dialog = &d; };
    window->Comport_Click();
    ASSERT_NE(dialog, nullptr);
    for (QWidget* root : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(dialog)}) {
        std::vector<QWidget*> controls{};
        for (QWidget* w : root->findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QScrollBar*>(w) ||
                qobject_cast<ScreenView*>(w))
                controls.push_back(w);
        std::set<QString> names;
        for (QWidget* w : controls) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_FALSE(w->toolTip().isEmpty());
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            const QString name = a->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty());
            EXPECT_TRUE(names.insert(name).second) << "named like another: " << name.toStdString();
        }
    }
    EXPECT_EQ(window->HScroll1->toolTip().toStdString(), "Cursor dT1 (left): drag, or Left/Right");
}

} // namespace
} // namespace orvane::testing
