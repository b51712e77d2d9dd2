#include "drawing/screen_renderer.h"

#include "drawing/reference_drawing.h"
#include "drawing/segment_raster.h"

#include <algorithm>
#include <climits>

namespace orvane {

namespace {

// The fast path needs the pixels as the painter leaves them: 32 bits each, in a picture of the
// size the ratio gives.
bool is_fast_surface(const QImage& image) {
    const qreal r = image.devicePixelRatio();
    return image.format() == QImage::Format_RGB32 &&
           image.size() == QSize(qRound(Screen::kWidth * r), qRound(Screen::kHeight * r));
}

// Without the readouts, the cursors and their texts draw nothing: they are no part of the key.
ScreenLayer key_of(const ScreenLayer& layer) {
    if (layer.Info_on)
        return layer;
    ScreenLayer key;
    key.trigger = layer.trigger;
    return key;
}

// What a cleared surface holds.
constexpr QRgb kBlank = qRgb(0, 0, 0);

// Calls visit(x, top, bottom) for each device column x the spans cover.
template <typename Visit> void for_each_span(const ColumnSpans& spans, Visit visit) {
    for (size_t column = 0; column < spans.top.size(); ++column)
        if (spans.top[column] <= spans.bottom[column])
            visit(static_cast<int>(column), int{spans.top[column]}, int{spans.bottom[column]});
}

} // namespace

ScreenRenderer::ScreenRenderer() = default;
ScreenRenderer::~ScreenRenderer() = default;

void ScreenRenderer::draw_layer(Screen& screen, const ScreenLayer& layer) {
    if (screen.line_log || !is_fast_surface(screen.image())) {
        draw_layer_reference(screen, layer);
        known_.valid = false;
        return;
    }
    const ScreenLayer key = key_of(layer);
    const qreal ratio = screen.image().devicePixelRatio();
    cycle_.open = false;
    cycle_.whole = false;
    if (!layer_ || layer_->key != key || layer_->ratio != ratio) {
        // Drawn where it is shown, so that no second picture of the screen is ever held.
        draw_layer_reference(screen, key);
        keep_layer(screen, key);
        ++layer_draws_;
    } else if (put_back_under_traces(screen)) {
        cycle_.open = true;
        cycle_.takes = screen.damage_takes();
        std::swap(cycle_.old, known_.traces);
        std::swap(cycle_.old_used, known_.used);
    } else {
        put_back_layer(screen);
        // Before the damage: a view that takes it at once must get the traces' damage too.
        cycle_.whole = true;
        cycle_.takes = screen.damage_takes();
        screen.add_damage(screen.image().rect());
    }
    known_.valid = true;
    known_.version = screen.version();
    known_.clear(screen.image());
}

void ScreenRenderer::Known::clear(const QImage& image) {
    for (size_t i = 0; i < traces.size(); ++i) {
        // A trace not drawn since its spans were cleared has nothing to clear.
        if (used[i] || traces[i].top.size() != static_cast<size_t>(image.width()) ||
            (!traces[i].top.empty() && traces[i].top[0] != image.height()))
            traces[i].clear(image.width(), image.height());
        used[i] = false;
    }
}

void ScreenRenderer::keep_layer(Screen& screen, const ScreenLayer& key) {
    const QImage& image = screen.image();
    const int width = image.width();
    const int height = image.height();
    // Two passes along the rows, as the picture lies in memory: count each column's lit pixels,
    // then place them, each column's top to bottom.
    Layer kept;
    kept.key = key;
    kept.ratio = image.devicePixelRatio();
    kept.first.assign(static_cast<size_t>(width) + 1, 0);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            kept.first[static_cast<size_t>(x) + 1] += line[x] != kBlank ? 1u : 0u;
    }
    for (size_t x = 1; x < kept.first.size(); ++x)
        kept.first[x] += kept.first[x - 1];
    kept.row.resize(kept.first.back());
    kept.colour.resize(kept.first.back());
    std::vector<uint32_t> next(kept.first.begin(), kept.first.end() - 1);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (line[x] != kBlank) {
                const uint32_t i = next[static_cast<size_t>(x)]++;
                kept.row[i] = static_cast<int16_t>(y);
                kept.colour[i] = line[x];
            }
    }
    kept.bands = (height >> Layer::kBandShift) + 1;
    kept.band.resize(static_cast<size_t>(width) * static_cast<size_t>(kept.bands));
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
        uint32_t i = kept.first[x];
        for (int b = 0; b < kept.bands; ++b) {
            while (i < kept.first[x + 1] && kept.row[i] < b << Layer::kBandShift)
                ++i;
            kept.band[x * static_cast<size_t>(kept.bands) + static_cast<size_t>(b)] =
                static_cast<uint16_t>(i - kept.first[x]);
        }
    }
    kept.text = screen.text_state();
    layer_.reset(); // the old lists go before the new ones are kept
    layer_ = std::move(kept);
}

void ScreenRenderer::put_back_layer(Screen& screen) const {
    QImage& image = screen.pixels();
    image.fill(kBlank);
    const Pixels to = Pixels::of(image);
    for (size_t column = 0; column + 1 < layer_->first.size(); ++column)
        for (uint32_t i = layer_->first[column]; i < layer_->first[column + 1]; ++i)
            to.bits[layer_->row[i] * to.stride + static_cast<qsizetype>(column)] =
                layer_->colour[i];
    screen.set_text_state(layer_->text);
}

bool ScreenRenderer::put_back_under_traces(Screen& screen) {
    if (!known_.valid || screen.version() != known_.version)
        return false;
    const QImage& image = screen.image();
    // Column by column the writes are strided; past a quarter of the screen clearing it whole
    // is faster.
    const long quarter = static_cast<long>(image.width()) * image.height() / 4;
    const int16_t* tops[3];
    const int16_t* bottoms[3];
    size_t drawn = 0;
    for (size_t i = 0; i < known_.traces.size(); ++i)
        if (known_.used[i]) {
            tops[drawn] = known_.traces[i].top.data();
            bottoms[drawn++] = known_.traces[i].bottom.data();
        }
    // The traces' spans may overlap: each column's merged into runs that do not, so that each
    // pixel is set aside once, before anything is put back over it.
    const auto width = static_cast<size_t>(image.width());
    cycle_.runs.resize(drawn * width);
    Run* const runs = cycle_.runs.data();
    Run* out = runs;
    // The spans' lengths before merging: at least the pixels the runs cover.
    long spanned = 0;
    // Usually both channels and nothing else: at most two runs in a column, one where they touch.
    for (size_t column = 0; drawn == 2 && column < width; ++column) {
        const auto x = static_cast<int16_t>(column);
        Run a{x, tops[0][column], bottoms[0][column]};
        Run b{x, tops[1][column], bottoms[1][column]};
        const bool has_a = a.top <= a.bottom;
        const bool has_b = b.top <= b.bottom;
        spanned += (has_a ? a.bottom - a.top + 1 : 0) + (has_b ? b.bottom - b.top + 1 : 0);
        if (has_a && has_b && a.top <= b.bottom + 1 && b.top <= a.bottom + 1) {
            *out++ = {x, std::min(a.top, b.top), std::max(a.bottom, b.bottom)};
        } else {
            if (has_a)
                *out++ = a;
            if (has_b)
                *out++ = b;
        }
        if (spanned > quarter)
            return false;
    }
    for (size_t column = 0; drawn != 2 && column < width; ++column) {
        Run* const first = out;
        for (size_t t = 0; t < drawn; ++t) {
            Run run{static_cast<int16_t>(column), tops[t][column], bottoms[t][column]};
            if (run.top > run.bottom)
                continue;
            spanned += run.bottom - run.top + 1;
            // It takes in the runs of the column it touches; those it does not stay apart.
            for (Run* other = first; other < out;) {
                if (run.top <= other->bottom + 1 && other->top <= run.bottom + 1) {
                    run.top = std::min(run.top, other->top);
                    run.bottom = std::max(run.bottom, other->bottom);
                    *other = *--out;
                } else {
                    ++other;
                }
            }
            *out++ = run;
        }
        if (spanned > quarter)
            return false;
    }
    cycle_.runs.resize(static_cast<size_t>(out - runs));
    const Pixels to = Pixels::of(screen.pixels());
    // What is there now goes aside, so that the end of the cycle can tell which pixels it
    // really changed, and the layer goes back in its place.
    if (cycle_.before.size() < static_cast<size_t>(spanned))
        cycle_.before.resize(static_cast<size_t>(spanned));
    QRgb* kept = cycle_.before.data();
    int top = INT_MAX, bottom = INT_MIN;
    const int16_t* const rows = layer_->row.data();
    const QRgb* const colours = layer_->colour.data();
    for (const Run& run : cycle_.runs) {
        const auto column = static_cast<size_t>(run.x);
        top = std::min(top, int{run.top});
        bottom = std::max(bottom, int{run.bottom});
        QRgb* p = &to.at(run.x, run.top);
        for (int y = run.top; y <= run.bottom; ++y, p += to.stride) {
            *kept++ = *p;
            *p = kBlank;
        }
        const int16_t* end = layer_->column_end(column);
        for (const int16_t* lit = layer_->lit_from(column, run.top, end);
             lit != end && *lit <= run.bottom; ++lit)
            to.at(run.x, *lit) = colours[lit - rows];
    }
    // Until the traces are drawn again, all that the last traces covered; the traces narrow it.
    if (!cycle_.runs.empty())
        screen.set_provisional_damage(
            QRect(QPoint(cycle_.runs.front().x, top), QPoint(cycle_.runs.back().x, bottom)));
    else
        screen.set_provisional_damage(QRect());
    screen.set_text_state(layer_->text);
    return true;
}

QRect ScreenRenderer::cycle_damage(const Pixels& to) const {
    Box changed;
    // Inside what is known to have changed already, nothing more needs to be looked at.
    const auto known_changed = [&changed](int x, int top, int bottom) {
        return x >= changed.left && x <= changed.right && top >= changed.top &&
               bottom <= changed.bottom;
    };
    // Where the last traces were: against what was there before the cycle.
    const QRgb* before = cycle_.before.data();
    for (const Run& run : cycle_.runs) {
        const QRgb* const end = before + (run.bottom - run.top + 1);
        if (!known_changed(run.x, run.top, run.bottom)) {
            const QRgb* p = &to.at(run.x, run.top);
            const QRgb* was = before;
            while (was != end && *p == *was) {
                ++was;
                p += to.stride;
            }
            if (was != end) {
                const int first = run.top + static_cast<int>(was - before);
                int last = run.bottom;
                for (p = &to.at(run.x, last), was = end - 1; *p == *was; p -= to.stride, --was)
                    --last;
                changed.extend(run.x, first, last);
            }
        }
        before = end;
    }
    // Where only the new ones are: against the layer, which was there. Usually the new traces
    // lie where the last ones did, each inside its own last span, and there is nothing to look
    // at.
    const int16_t* const rows = layer_->row.data();
    const QRgb* const colours = layer_->colour.data();
    for (size_t i = 0; i < known_.traces.size(); ++i) {
        if (!known_.used[i])
            continue;
        const int16_t* const tops = known_.traces[i].top.data();
        const int16_t* const bottoms = known_.traces[i].bottom.data();
        const int16_t* const old_tops = cycle_.old[i].top.data();
        const int16_t* const old_bottoms = cycle_.old[i].bottom.data();
        const size_t width = known_.traces[i].top.size();
        for (size_t column = 0; column < width; ++column) {
            const int top = tops[column];
            const int bottom = bottoms[column];
            if (top > bottom || (top >= old_tops[column] && bottom <= old_bottoms[column]))
                continue;
            const int x = static_cast<int>(column);
            if (known_changed(x, top, bottom))
                continue;
            const auto in_old = [this, column](int y) {
                for (size_t j = 0; j < cycle_.old.size(); ++j)
                    if (cycle_.old_used[j] && y >= cycle_.old[j].top[column] &&
                        y <= cycle_.old[j].bottom[column])
                        return true;
                return false;
            };
            int first = -1, last = -1;
            const int16_t* const end = layer_->column_end(column);
            const int16_t* lit = layer_->lit_from(column, top, end);
            for (int y = top; y <= bottom; ++y) {
                QRgb colour = kBlank;
                if (lit != end && *lit == y)
                    colour = colours[lit++ - rows];
                if (to.at(x, y) != colour && !in_old(y)) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
            if (first >= 0)
                changed.extend(x, first, last);
        }
    }
    return changed.rect();
}

bool ScreenRenderer::begin_traces(Screen& screen) {
    if (!is_fast_surface(screen.image())) {
        known_.valid = false;
        cycle_.open = false;
        return false;
    }
    if (!known_.valid || screen.version() != known_.version) {
        // Nothing is known of this surface: what is noted from here on is of no use, but it
        // must fit the picture.
        known_.valid = false;
        cycle_.open = false;
        known_.clear(screen.image());
    }
    return true;
}

void ScreenRenderer::end_traces(Screen& screen, const Pixels& pixels) {
    if (cycle_.open && screen.damage_takes() == cycle_.takes)
        // The whole cycle's change, worked out anew after each trace: the pixels that differ
        // from what the view showed before the layer went back.
        screen.set_provisional_damage(cycle_damage(pixels));
    else if (cycle_.whole && known_.valid && screen.damage_takes() == cycle_.takes) {
        // The whole picture is damage since the layer went back, and nobody has taken it.
    } else {
        // All the traces drawn since the layer, some perhaps shown already: more than changed
        // since the view last took the damage, never less.
        Box drawn;
        for (const ColumnSpans& trace : known_.traces)
            for_each_span(trace, [&](int x, int top, int bottom) { drawn.extend(x, top, bottom); });
        screen.add_damage(drawn.rect());
    }
    known_.version = screen.version();
}

void ScreenRenderer::draw_traces(Screen& screen, const FrameRows& rows, const ScreenTraces& traces,
                                 DrawnColumns columns) {
    if (!begin_traces(screen)) {
        draw_traces_reference(screen, rows, traces, columns);
        return;
    }
    const int from = std::max(columns.first, 0) + 1;
    const int to = std::min(columns.last, kFramePairs - 1);
    const Pixels pixels = Pixels::of(screen.pixels());
    const qreal ratio = screen.image().devicePixelRatio();
    const bool ch1 = traces.shows_ch1();
    const bool ch2 = traces.shows_ch2();
    const int v1 = traces.Vposch1;
    const int v2 = traces.Vposch2;
    ColumnSpans& ch1_spans = ch1 ? known_.use(0) : known_.traces[0];
    ColumnSpans& ch2_spans = ch2 ? known_.use(1) : known_.traces[1];
    // In the reference order, segment by segment: each pixel ends with the colour of the last
    // segment covering it, whatever the traces do.
    for (int k = from; k <= to; ++k) {
        const auto i = static_cast<size_t>(k);
        if (ch1)
            raster_.step(pixels, ratio, k - 1, v1 + rows.ch1[i - 1], v1 + rows.ch1[i], kCh1Colour,
                         ch1_spans);
        if (ch2)
            raster_.step(pixels, ratio, k - 1, v2 + rows.ch2[i - 1], v2 + rows.ch2[i], kCh2Colour,
                         ch2_spans);
    }
    if (screen.line_log) {
        for (int k = from; k <= to; ++k) {
            const auto i = static_cast<size_t>(k);
            if (ch1)
                screen.line_log->push_back(
                    {k - 1, v1 + rows.ch1[i - 1], k, v1 + rows.ch1[i], kCh1Colour});
            if (ch2)
                screen.line_log->push_back(
                    {k - 1, v2 + rows.ch2[i - 1], k, v2 + rows.ch2[i], kCh2Colour});
        }
    }
    // The colour the reference leaves set.
    screen.setForeColor(kCh2Colour);
    end_traces(screen, pixels);
}

void ScreenRenderer::draw_trace(Screen& screen, std::span<const int32_t> rows, int offset,
                                QRgb colour, int first) {
    const auto begin = static_cast<size_t>(std::max(first, 0)) + 1;
    if (!begin_traces(screen)) {
        screen.setForeColor(colour);
        for (size_t k = begin; k < rows.size(); ++k)
            screen.Line(static_cast<int>(k) - 1, offset + rows[k - 1], static_cast<int>(k),
                        offset + rows[k]);
        return;
    }
    const Pixels pixels = Pixels::of(screen.pixels());
    const qreal ratio = screen.image().devicePixelRatio();
    ColumnSpans& spans = known_.use(2);
    for (size_t k = begin; k < rows.size(); ++k) {
        const int x = static_cast<int>(k) - 1;
        raster_.step(pixels, ratio, x, offset + rows[k - 1], offset + rows[k], colour, spans);
        if (screen.line_log)
            screen.line_log->push_back({x, offset + rows[k - 1], x + 1, offset + rows[k], colour});
    }
    screen.setForeColor(colour);
    end_traces(screen, pixels);
}

bool ScreenRenderer::draw_pixels(Screen& screen, QSize size, std::span<const DevicePixel> lit) {
    if (screen.line_log || screen.image().size() != size || !begin_traces(screen))
        return false;
    const Pixels pixels = Pixels::of(screen.pixels());
    ColumnSpans& spans = known_.use(2);
    for (const DevicePixel& p : lit) {
        pixels.at(p.x, p.y) = p.colour;
        spans.add(p.x, p.y, p.y);
    }
    end_traces(screen, pixels);
    return true;
}

QImage ScreenRenderer::render(const ScreenLayer& layer, std::string_view frame,
                              const ScreenTraces& traces, qreal device_pixel_ratio) {
    if (!picture_)
        picture_ = std::make_unique<Screen>(device_pixel_ratio);
    picture_->set_device_pixel_ratio(device_pixel_ratio);
    draw_layer(*picture_, layer);
    draw_traces(*picture_, decode_frame(frame), traces);
    return picture_->image();
}

QImage ScreenRenderer::render(const ScreenLayer& layer, const FrameRows& rows,
                              const ScreenTraces& traces, DrawnColumns columns,
                              qreal device_pixel_ratio) {
    if (!picture_)
        picture_ = std::make_unique<Screen>(device_pixel_ratio);
    picture_->set_device_pixel_ratio(device_pixel_ratio);
    draw_layer(*picture_, layer);
    draw_traces(*picture_, rows, traces, columns);
    return picture_->image();
}

} // namespace orvane
