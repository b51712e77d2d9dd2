#include "platform/screen.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageWriter>

#include <array>
#include <atomic>

namespace orvane {

namespace {
// 96 dots per inch, so that 12 point is 16 pixels whatever screen the program runs on.
constexpr int kDotsPerMeter = 3780;
} // namespace

QFont screen_font() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (!QFontDatabase::hasFamily(QStringLiteral("Arial")) &&
        QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        font.setFamily(QStringLiteral("Liberation Sans"));
    return font;
}

Screen::Screen(qreal device_pixel_ratio)
    : image_(qRound(kWidth * device_pixel_ratio), qRound(kHeight * device_pixel_ratio),
             QImage::Format_RGB32),
      font_(screen_font()) {
    // Each surface counts from its own start, far from every other's, so that no two surfaces
    // ever share a version.
    static std::atomic<uint64_t> surfaces{0};
    version_ = ++surfaces << 40;
    image_.setDevicePixelRatio(device_pixel_ratio);
    image_.setDotsPerMeterX(kDotsPerMeter);
    image_.setDotsPerMeterY(kDotsPerMeter);
    image_.fill(Qt::black);
    line_spacing_ = QFontMetrics(font_, &image_).lineSpacing();
}

void Screen::set_device_pixel_ratio(qreal device_pixel_ratio) {
    if (device_pixel_ratio == image_.devicePixelRatio())
        return;
    if (painter_.isActive())
        painter_.end();
    QImage finer(qRound(kWidth * device_pixel_ratio), qRound(kHeight * device_pixel_ratio),
                 QImage::Format_RGB32);
    finer.setDevicePixelRatio(device_pixel_ratio);
    finer.setDotsPerMeterX(kDotsPerMeter);
    finer.setDotsPerMeterY(kDotsPerMeter);
    // Until the next redraw, what is there stays, enlarged or reduced.
    QPainter p(&finer);
    p.drawImage(QRectF(0, 0, kWidth, kHeight), image_);
    p.end();
    image_ = std::move(finer);
    ++version_;
    add_damage(image_.rect());
}

Screen::~Screen() {
    if (painter_.isActive())
        painter_.end();
}

QPainter& Screen::painter() {
    // One painter for a whole redraw: beginning one per line would cost more than the line.
    if (!painter_.isActive()) {
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setFont(font_);
        QPen pen(QColor::fromRgb(fore_color_));
        pen.setWidth(1);
        // One device pixel wide at any device pixel ratio; at 1 the same pixels as before.
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::SquareCap);
        painter_.setPen(pen);
        painter_.setBackgroundMode(Qt::TransparentMode);
    }
    return painter_;
}

void Screen::changed() {
    ++version_;
    add_damage(image_.rect());
}

void Screen::add_damage(const QRect& device) {
    if (device.isEmpty() || damage_.contains(device))
        return;
    const bool first = !has_damage();
    damage_ |= device;
    if (first && on_change)
        on_change();
}

void Screen::set_provisional_damage(const QRect& device) {
    const bool first = !has_damage();
    provisional_ = device;
    if (first && has_damage() && on_change)
        on_change();
}

QRect Screen::take_damage() {
    const QRect taken = (damage_ | provisional_) & image_.rect();
    damage_ = provisional_ = QRect();
    ++damage_takes_;
    return taken;
}

const QImage& Screen::image() {
    if (painter_.isActive())
        painter_.end();
    return image_;
}

QImage& Screen::pixels() {
    if (painter_.isActive())
        painter_.end();
    ++version_;
    return image_;
}

Screen::TextState Screen::text_state() const {
    return {CurrentX, CurrentY, fore_color_, printed_};
}

void Screen::set_text_state(const TextState& state) {
    CurrentX = state.CurrentX;
    CurrentY = state.CurrentY;
    printed_ = state.printed;
    setForeColor(state.fore_color);
}

void Screen::Cls() {
    if (painter_.isActive())
        painter_.end();
    image_.fill(Qt::black);
    CurrentX = 0;
    CurrentY = 0;
    printed_.clear();
    changed();
}

void Screen::setForeColor(QRgb rgb) {
    fore_color_ = rgb;
    if (painter_.isActive()) {
        QPen pen = painter_.pen();
        pen.setColor(QColor::fromRgb(rgb));
        painter_.setPen(pen);
    }
}

void Screen::Line(int x1, int y1, int x2, int y2) {
    painter().drawLine(x1, y1, x2, y2);
    if (line_log)
        line_log->push_back({x1, y1, x2, y2, fore_color_});
    changed();
}

void Screen::PSet(int x, int y) {
    painter().drawPoint(x, y);
    CurrentX = x;
    CurrentY = y;
    changed();
}

void Screen::Print(std::string_view text, bool end_line) {
    // The text is single-byte: one character per byte, as it came from the line or a file.
    const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    QPainter& p = painter();
    const QRect box(CurrentX, CurrentY, kWidth * 4, line_spacing_ * 2);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, s);
    printed_.push_back({CurrentX, CurrentY, std::string(text)});
    if (end_line) {
        CurrentX = 0;
        CurrentY += line_spacing_;
    } else {
        CurrentX += p.fontMetrics().horizontalAdvance(s);
    }
    changed();
}

QImage palette_image(const QImage& image) {
    if (image.format() != QImage::Format_RGB32)
        return {};
    // One pass: each pixel's colour looked up in a small open-addressed table (twice the
    // palette, so that probes stay short) and given the next index when new. Runs of one colour,
    // most of the screen, skip the look-up.
    constexpr size_t kSlots = 512;
    std::array<QRgb, kSlots> key{};
    std::array<int, kSlots> index;
    index.fill(-1);
    QList<QRgb> colours;
    QImage indexed(image.size(), QImage::Format_Indexed8);
    QRgb last = 0;
    int last_index = -1;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* to = indexed.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb c = from[x];
            if (c != last || last_index < 0) {
                size_t slot = (c * 0x9E3779B1u) >> 23;
                while (index[slot] >= 0 && key[slot] != c)
                    slot = (slot + 1) % kSlots;
                if (index[slot] < 0) {
                    if (colours.size() == 256)
                        return {};
                    key[slot] = c;
                    index[slot] = static_cast<int>(colours.size());
                    colours.push_back(c);
                }
                last = c;
                last_index = index[slot];
            }
            to[x] = static_cast<uchar>(last_index);
        }
    }
    indexed.setColorTable(colours);
    indexed.setDotsPerMeterX(image.dotsPerMeterX());
    indexed.setDotsPerMeterY(image.dotsPerMeterY());
    indexed.setDevicePixelRatio(image.devicePixelRatio());
    return indexed;
}

std::string png_bytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (const QImage indexed = palette_image(image); !indexed.isNull()) {
        // A light deflate: a quarter of the default's time, and for the screen's long runs of
        // one colour a file still smaller than the 32-bit picture at the default.
        QImageWriter writer(&buffer, "PNG");
        writer.setCompression(30);
        writer.write(indexed);
    } else {
        image.save(&buffer, "PNG");
    }
    return png.toStdString();
}

} // namespace orvane
