// The front panel as it looks: cursor bars that show their position on every style, one font
// size per caption group, whole option indicators, captions over their options, the port
// dialog's frame at its top, and a tooltip and a name on every control.

#include "support/orvane_fixture.h"
#include "window/caption_fit.h"
#include "window/screen_view.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cctype>
#include <cmath>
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

// What a widget shows, at the device pixel ratio it is drawn at (the suite also runs scaled);
// the areas and places below are in its logical pixels.
struct Look {
    explicit Look(QWidget* w) : image(w->grab().toImage()), r(image.devicePixelRatio()) {}

    QRgb at(qreal x, qreal y) const {
        return image.pixel(static_cast<int>(x * r), static_cast<int>(y * r));
    }
    // The part of `area` whose pixels differ from `background`, to the device pixel.
    QRectF ink(const QRectF& area, QRgb background) const {
        return where(area, [&](int x, int y) { return image.pixel(x, y) != background; });
    }
    // The part of `area` that differs from the same widget's `other` look.
    QRectF ink(const QRectF& area, const Look& other) const {
        return where(area,
                     [&](int x, int y) { return image.pixel(x, y) != other.image.pixel(x, y); });
    }
    qreal one_pixel() const { return 1 / r; }

    QImage image;
    qreal r;

  private:
    template <typename F> QRectF where(const QRectF& area, F differs) const {
        const QRect device =
            QRectF(area.topLeft() * r, area.size() * r).toAlignedRect().intersected(image.rect());
        QRect found;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                if (differs(x, y))
                    found |= QRect(x, y, 1, 1);
        return found.isValid() ? QRectF(QPointF(found.topLeft()) / r, QSizeF(found.size()) / r)
                               : QRectF();
    }
};

// The pixels a control's caption adds to it: the control as shown less the same control without
// its text, at its size grown by `grow` (the text keeps its place to the fraction of a pixel when
// the growth is even, whatever the alignment). Its height, and its width along the middle third
// of its rows, which a cut at the top or bottom leaves alone.
QSize caption_ink(QWidget* w, QSize grow = {}) {
    const QRect place = w->geometry();
    w->resize(place.size() + grow);
    const QImage shown = w->grab().toImage();
    const QString text = w->property("text").toString();
    w->setProperty("text", QString());
    const QImage bare = w->grab().toImage();
    w->setProperty("text", text);
    w->setGeometry(place);
    const auto inked = [&](int x, int y) { return shown.pixel(x, y) != bare.pixel(x, y); };
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (inked(x, y)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    if (top < 0)
        return {};
    QRect middle;
    const int third = (bottom - top + 1) / 3;
    for (int y = top + third; y <= bottom - third; ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (inked(x, y))
                middle |= QRect(x, y, 1, 1);
    return {middle.width(), bottom - top + 1};
}

// A caption is whole when it shows as much ink in its control as in a control grown on every
// side, where nothing can cut it; a word-wrapped one may grow only downwards, keeping its lines.
// Glyphs placed a fraction of a pixel apart may differ by a row or column of their edge's
// shading (a logical pixel's worth of device pixels), so a cut is a loss of more than that.
bool caption_is_whole(QWidget* w) {
    const auto* label = qobject_cast<QLabel*>(w);
    const QSize grow = label && label->wordWrap() ? QSize(0, 40) : QSize(40, 40);
    const QSize shown = caption_ink(w);
    const QSize whole = caption_ink(w, grow);
    const int shading = static_cast<int>(std::ceil(w->devicePixelRatioF()));
    return whole.width() - shown.width() <= shading && whole.height() - shown.height() <= shading;
}

// Every control of a window that shows a caption of its own: labels and buttons.
std::vector<QWidget*> captioned_controls(QWidget* root) {
    std::vector<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>())
        if ((qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) &&
            !w->property("text").toString().isEmpty())
            found.push_back(w);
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
         {window->control<QScrollBar>("VScroll1"), window->control<QScrollBar>("VScroll2"),
          window->control<QScrollBar>("HScroll1"), window->control<QScrollBar>("HScroll2")}) {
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
    const auto& labels = window->row_labels();
    const struct {
        const char* name;
        CaptionGroup members;
    } groups[] = {
        {"volts/div labels", CaptionGroup(labels.begin(), labels.begin() + 8)},
        {"coupling labels", CaptionGroup(labels.begin() + 8, labels.end())},
        {"display-mode captions", CaptionGroup(window->captions(PanelGroup::Mode).begin(),
                                               window->captions(PanelGroup::Mode).end())},
        {"time-base captions", CaptionGroup(window->captions(PanelGroup::Tbase).begin(),
                                            window->captions(PanelGroup::Tbase).end())},
        {"port numbers", CaptionGroup(dialog->Option.begin(), dialog->Option.end())},
    };
    const int normal = QApplication::font().pointSize();
    for (const auto& g : groups) {
        SCOPED_TRACE(g.name);
        const int size = g.members.front()->font().pointSize();
        bool one_is_cut_when_larger = size == normal;
        for (QWidget* w : g.members) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_EQ(w->font().pointSize(), size);
            EXPECT_TRUE(caption_is_whole(w));
            const QFont fitted = w->font();
            QFont larger = fitted;
            larger.setPointSize(size + 1);
            w->setFont(larger);
            if (!caption_is_whole(w) || QFontMetrics(larger).horizontalAdvance(
                                            w->property("text").toString()) > caption_room(w))
                one_is_cut_when_larger = true;
            w->setFont(fitted);
        }
        EXPECT_TRUE(one_is_cut_when_larger) << "every one fits at a size larger than " << size;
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
        // Drawn whole: nothing of the circle on the control's first or last device row.
        const Look look(r);
        // Between the indicator and the caption, which may reach the control's far edge.
        const QRgb background = look.at(indicator.right() + 1, 0);
        const QRectF columns(indicator.left(), 0, indicator.width(), look.one_pixel());
        EXPECT_FALSE(look.ink(columns, background).isValid()) << "cut at the top";
        EXPECT_FALSE(
            look.ink(columns.translated(0, r->height() - look.one_pixel()), background).isValid())
            << "cut at the bottom";
    }
    // The coupling columns stay alike: the taller options get the same indicator.
    EXPECT_EQ(indicator_of(window->control<QRadioButton>("Ch1_dc")).size(),
              indicator_of(option("Ch1_ac")).size());
}

TEST_F(PanelLook, EveryCaptionIsWholeInsideItsControl) {
    start();
    Com_sel* dialog = nullptr;
    dialog_script = [&](Com_sel& d) { dialog = &d; };
    window->Comport_Click();
    ASSERT_NE(dialog, nullptr);
    for (QWidget* root : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(dialog)}) {
        for (QWidget* w : captioned_controls(root)) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(caption_is_whole(w)) << w->property("text").toString().toStdString();
        }
    }
    // The status line: a usual reason whole (smaller if need be), one too long for any size cut
    // after its last whole line, with the whole text in its tooltip either way.
    const std::string reason =
        "COM13 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0):"
        " Permission denied";
    std::string endless;
    for (int i = 0; i < 12; ++i)
        endless += reason + " ";
    for (const std::string& text : {reason, endless}) {
        SCOPED_TRACE(text.size());
        dialog->set_status(text);
        EXPECT_TRUE(caption_is_whole(dialog->Status));
        EXPECT_EQ(dialog->Status->toolTip().toStdString(), text);
        EXPECT_EQ(dialog->Status->text().toStdString() == text, text == reason);
    }
    EXPECT_TRUE(dialog->Status->text().endsWith(QChar(0x2026))) << "an ellipsis shows the cut";
}

TEST_F(PanelLook, FrameCaptionWordsStandCentredOverTheirOptionsAboveTheBorder) {
    start();
    const struct {
        QGroupBox* frame;
        std::vector<QRadioButton*> options;
        std::vector<QLabel*> captions;
        std::vector<std::string> words;
    } frames[] = {
        {window->control<QGroupBox>("DispFrame"),
         {window->control<QRadioButton>("Mode_CH1"), window->control<QRadioButton>("Mode_ALT"),
          window->control<QRadioButton>("Mode_CH2")},
         {window->captions(PanelGroup::Mode).begin(), window->captions(PanelGroup::Mode).end()},
         {"CH1", "ALT", "CH2"}},
        {window->control<QGroupBox>("TbaseFrame"),
         {window->options(PanelGroup::Tbase).begin(), window->options(PanelGroup::Tbase).end()},
         {window->captions(PanelGroup::Tbase).begin(), window->captions(PanelGroup::Tbase).end()},
         {"500uS", "1mS", "2mS", "5mS", "10mS", "20mS", "50mS", "0.1S", "0.2S"}},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame->objectName().toStdString());
        const Look look(f.frame);
        const QRgb background = look.at(0, 0);
        // The words alone: what the frame shows less what it shows without them.
        for (QLabel* caption : f.captions)
            caption->hide();
        const Look without_words(f.frame);
        for (QLabel* caption : f.captions)
            caption->show();
        // The border's top row, right of the last word.
        const QRectF right_column(f.frame->width() - 4, 0, look.one_pixel(), f.frame->height());
        const qreal border = look.ink(right_column, background).top();
        for (size_t i = 0; i < f.options.size(); ++i) {
            SCOPED_TRACE(f.words[i]);
            EXPECT_EQ(f.captions[i]->text().toStdString(), f.words[i]);
            const QRectF word = look.ink(f.captions[i]->geometry(), without_words);
            ASSERT_TRUE(word.isValid());
            const QRectF indicator =
                QRectF(indicator_of(f.options[i])).translated(f.options[i]->pos());
            EXPECT_LE(std::abs(word.center().x() - indicator.center().x()), 2.0);
            EXPECT_LE(word.bottom(), border);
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
    const Look look(dialog->Frame1);
    const QRgb background = dialog->palette().color(QPalette::Window).rgb();
    // The top border is on the first row along the middle of the frame, the bottom one on its
    // last.
    const QRectF column(dialog->Frame1->width() / 2, 0, look.one_pixel(), dialog->Frame1->height());
    const QRectF drawn = look.ink(column, background);
    EXPECT_EQ(drawn.top(), 0);
    EXPECT_NEAR(drawn.bottom(), dialog->Frame1->height(), look.one_pixel());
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
    EXPECT_EQ(window->control<QScrollBar>("HScroll1")->toolTip().toStdString(),
              "Cursor dT1 (left): drag, or Left/Right");
}

} // namespace
} // namespace orvane::testing
