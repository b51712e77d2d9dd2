// orvane_repaint_floor: what Qt itself costs to repaint windows once a frame, with no other work.
// N plain top-level windows each repaint a box (64 x 64 unless told; measure.sh gives the screen's
// own 517 x 413) of a picture whose colour changes every tick, on the same one-second cycle as the
// acquisition at 10 ms/div. bench/measure.sh runs it
// beside the program over the same interval, so that the program's CPU share can be read against
// the part of it no program drawing into that many windows can avoid: the paint events, Qt's X
// round trip before each window's paint, the copy into the backing store, the put and the flush.
//
//   orvane_repaint_floor [--windows N] [--box PIXELS | --box WIDTHxHEIGHT] [--interval MS]
//
// Runs until it is killed.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class Picture : public QWidget {
  public:
    explicit Picture(QSize box) : box_(box, QImage::Format_RGB32) {
        // Only the box is ever painted: what lies outside it is whatever the window system shows.
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(box.expandedTo(QSize(320, 240)));
        box_.fill(Qt::black);
    }

    void tick() {
        ++ticks_;
        box_.fill(QColor::fromHsv((ticks_ * 37) % 360, 200, 200));
        update(box_.rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, box_);
    }

  private:
    QImage box_;
    int ticks_ = 0;
};

const char* value_after(int& i, int argc, char** argv) {
    if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a number\n", argv[i]);
        std::exit(2);
    }
    return argv[++i];
}

int number_after(int& i, int argc, char** argv) {
    return std::atoi(value_after(i, argc, argv));
}

// "64" for a square, "517x413" for the screen's own box.
QSize box_after(int& i, int argc, char** argv) {
    const char* text = value_after(i, argc, argv);
    const int width = std::atoi(text);
    const char* x = std::strchr(text, 'x');
    const int height = x ? std::atoi(x + 1) : width;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "--box needs PIXELS or WIDTHxHEIGHT, not %s\n", text);
        std::exit(2);
    }
    return {width, height};
}

} // namespace

int main(int argc, char** argv) {
    int windows = 4;
    QSize box(64, 64);
    int interval_ms = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--windows") == 0)
            windows = number_after(i, argc, argv);
        else if (std::strcmp(argv[i], "--box") == 0)
            box = box_after(i, argc, argv);
        else if (std::strcmp(argv[i], "--interval") == 0)
            interval_ms = number_after(i, argc, argv);
        else if (std::strncmp(argv[i], "-", 1) == 0) {
            std::fprintf(stderr,
                         "usage: %s [--windows N] [--box PIXELS|WIDTHxHEIGHT] [--interval MS]\n",
                         argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<Picture>> pictures;
    for (int w = 0; w < windows; ++w) {
        pictures.push_back(std::make_unique<Picture>(box));
        pictures.back()->move(40 * w, 40 * w);
        pictures.back()->show();
    }
    QTimer cycle;
    cycle.setInterval(interval_ms);
    QObject::connect(&cycle, &QTimer::timeout, [&pictures] {
        for (auto& picture : pictures)
            picture->tick();
    });
    cycle.start();
    return app.exec();
}
