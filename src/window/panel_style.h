#pragma once
// The platform's style with the few changes the fixed, small controls of these windows need:
// scroll bars too short for the style's handle get a shorter one, so the track shows where the
// value is; every scroll bar draws a mark while it has the focus; an option button may ask for a
// smaller indicator to fit its height; and a frame without a caption may ask for its border at a
// given row instead of where the style would leave room for a caption.

#include <QProxyStyle>

class QWidget;

namespace orvane {

class PanelStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // Wraps a fresh copy of the application's current style, so that a window built after
    // QApplication::setStyle follows it.
    explicit PanelStyle(QObject* parent);

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

    // Gives `root` and every widget inside it this style.
    void apply_to(QWidget* root);

  private:
    // Rows the style leaves empty above an untitled frame; measured on first use.
    mutable int untitled_frame_inset_ = -1;
};

// An option button with this property (an int) draws its indicator that many pixels wide and
// high, when that is smaller than the style's own.
inline constexpr char kIndicatorSizeProperty[] = "orvane_indicator_size";
// A frame without a caption with this property (an int) draws its top border at that row.
inline constexpr char kFrameTopProperty[] = "orvane_frame_top";

} // namespace orvane
