#pragma once
// The drawing surface of the form: a persistent off-screen image addressed in pixels, with a
// drawing colour and a text position, as the plotting and readout code expect it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class Screen {
  public:
    static constexpr int kWidth = 517;
    static constexpr int kHeight = 413;

    // Drawn in logical pixels, kWidth x kHeight of them, each `device_pixel_ratio` device pixels
    // wide (for a high-resolution picture of the same screen).
    explicit Screen(qreal device_pixel_ratio = 1);
    ~Screen();
    // Draws from now on at another ratio (the window moved to another screen, or its scale
    // changed); the picture keeps what it shows until the next redraw.
    void set_device_pixel_ratio(qreal device_pixel_ratio);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void Cls();
    void setForeColor(QRgb rgb);
    QRgb ForeColor() const { return fore_color_; }
    // Both end points are drawn.
    void Line(int x1, int y1, int x2, int y2);
    // Sets the point in the drawing colour and moves the text position to it.
    void PSet(int x, int y);
    // Top-left of the text at the text position; afterwards the position is just after the text,
    // or at the start of the next line when `end_line` is set.
    void Print(std::string_view text, bool end_line);

    int CurrentX = 0;
    int CurrentY = 0;

    // What Print placed since the last Cls, so that tests can read the readouts as drawn.
    struct PrintedText {
        int x;
        int y;
        std::string text;
    };
    const std::vector<PrintedText>& printed() const { return printed_; }

    // When set, every line drawn is also appended here, in drawing order: through Line, or by a
    // drawing that sets the same pixels itself (the trace segments of the fast path).
    struct DrawnLine {
        int x1, y1, x2, y2;
        QRgb colour;
        bool operator==(const DrawnLine&) const = default;
    };
    std::vector<DrawnLine>* line_log = nullptr;

    // The picture as drawn so far (finishes any drawing in progress).
    const QImage& image();
    // The picture for drawing that bypasses the painter: finishes any drawing in progress. Such a
    // drawing says what it changed through add_damage. Stays valid until the next call of any
    // other member.
    QImage& pixels();

    // What changed in the picture since the view last took it, in device pixels: the view
    // repaints that and nothing else. The painter's drawing counts as the whole picture.
    void add_damage(const QRect& device);
    // A change a drawing in progress may still narrow, counted as damage until it is replaced by
    // the next call (an empty rectangle withdraws it) or taken.
    void set_provisional_damage(const QRect& device);
    QRect take_damage();
    // Counts the takes: a drawing that set provisional damage knows from it whether the view has
    // shown that state meanwhile.
    uint64_t damage_takes() const { return damage_takes_; }
    // Everything but the picture that a drawing leaves behind: the text position, the colour
    // and the text log. A caller that puts a picture back through pixels() puts this back too.
    struct TextState {
        int CurrentX = 0;
        int CurrentY = 0;
        QRgb fore_color = qRgb(0, 0, 0);
        std::vector<PrintedText> printed;
    };
    TextState text_state() const;
    void set_text_state(const TextState& state);

    // Changes whenever the picture may have changed, and differs between surfaces: a drawing that
    // knows what it left at one version can tell that nothing else has drawn since.
    uint64_t version() const { return version_; }
    const QFont& font() const { return font_; }

    // Told when there is damage again after the last take: the view schedules one repaint
    // however many lines a redraw draws.
    std::function<void()> on_change;

  private:
    QPainter& painter();
    // The painter drew: the whole picture is damage.
    void changed();
    bool has_damage() const { return !damage_.isEmpty() || !provisional_.isEmpty(); }

    QImage image_;
    QPainter painter_;
    QFont font_;
    int line_spacing_ = 0;
    QRect damage_;
    QRect provisional_;
    uint64_t damage_takes_ = 0;
    uint64_t version_ = 0;
    QRgb fore_color_ = qRgb(0, 0, 0);
    std::vector<PrintedText> printed_;
};

// "Arial", 12 point, bold; where Arial is missing the metric-compatible Liberation Sans.
QFont screen_font();

// The image as the bytes of a PNG file, exactly as drawn, for write_file_replacing. A picture of
// at most 256 colours, as the screen is, goes as an 8-bit palette: the same pixels, written in a
// fraction of the time and smaller.
std::string png_bytes(const QImage& image);

// The same pixels as an 8-bit palette picture, its colours in the order they first appear; a
// null image when `image` has more than 256 colours or is not of 32-bit RGB.
QImage palette_image(const QImage& image);

} // namespace orvane
