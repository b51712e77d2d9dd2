#include "window/trend_window.h"

#include "drawing/trend_picture.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QSize kTrendSize(517, 300);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

TrendWindow::TrendWindow(QWidget* parent) : AnalysisWindow(parent) {
    setObjectName(QStringLiteral("trend"));
    setWindowTitle(QStringLiteral("Trend"));
    export_trend = menu().addAction(QStringLiteral("Export trend..."));
    auto* box = new QVBoxLayout(this);
    choice = new QComboBox(this);
    choice->setAccessibleName(QStringLiteral("Measurement"));
    choice->installEventFilter(this);
    for (std::size_t t = 0; t < kStatisticsTraces; ++t)
        for (std::size_t f = 0; f < kMeasurementFields.size(); ++f)
            choice->addItem(qs(trend_title({static_cast<StatisticsTrace>(t), f})));
    box->addWidget(choice);
    picture_ = new PictureView(kTrendSize, this);
    picture_->setAccessibleName(QStringLiteral("Trend plot"));
    picture_->setMouseTracking(true);
    picture_->setFocusPolicy(Qt::StrongFocus);
    picture_->installEventFilter(this);
    box->addWidget(picture_);
    summary_label_ = new QLabel(this);
    box->addWidget(summary_label_);
    readout_ = new QLabel(this);
    box->addWidget(readout_);
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(choice, &QComboBox::currentIndexChanged, this, [this] {
        marked_.reset();
        rebuild();
    });
    rebuild();
}

TrendChoice TrendWindow::chosen() const {
    const auto i = static_cast<std::size_t>(std::max(choice->currentIndex(), 0));
    return {static_cast<StatisticsTrace>(i / kMeasurementFields.size()),
            i % kMeasurementFields.size()};
}

void TrendWindow::choose(const TrendChoice& c) {
    choice->setCurrentIndex(
        static_cast<int>(static_cast<std::size_t>(c.trace) * kMeasurementFields.size() + c.field));
}

void TrendWindow::add_frame(int64_t arrival_ms, const Measurements& ch1, const Measurements& ch2,
                            const Measurements* math) {
    frames_.push_back({arrival_ms, ch1, ch2, math ? std::optional(*math) : std::nullopt});
    if (frames_.size() > kMostFrames) {
        frames_.pop_front();
        if (marked_)
            marked_ = *marked_ > 0 ? std::optional(*marked_ - 1) : std::nullopt;
    }
    rebuild();
}

void TrendWindow::clear() {
    frames_.clear();
    marked_.reset();
    rebuild();
}

void TrendWindow::rebuild() {
    const TrendChoice c = chosen();
    points_.clear();
    for (const Sample& s : frames_) {
        const Measurements* m = c.trace == StatisticsTrace::Ch1   ? &s.ch1
                                : c.trace == StatisticsTrace::Ch2 ? &s.ch2
                                : s.math                          ? &*s.math
                                                                  : nullptr;
        if (!m)
            continue;
        if (const std::optional<double> v = kMeasurementFields[c.field].value(*m);
            v && std::isfinite(*v))
            points_.push_back({s.ms, *v});
    }
    if (marked_ && *marked_ >= points_.size())
        marked_.reset();
    summary_ = trend_summary(points_);
    draw();
}

void TrendWindow::draw() {
    const std::size_t field = chosen().field;
    picture_->pixels() = trend_picture(
        kTrendSize, points_, summary_, [field](double v) { return trend_value_text(field, v); },
        marked_);
    picture_->update();
    summary_label_->setText(summary_text());
    readout_->setText(readout());
}

const QImage& TrendWindow::image() const {
    return picture_->image();
}

QString TrendWindow::summary_text() const {
    if (summary_.count == 0)
        return QStringLiteral("No frames with this measurement yet");
    const std::size_t f = chosen().field;
    return QStringLiteral("%1 frames   mean %2   sd %3   min %4   max %5")
        .arg(summary_.count)
        .arg(qs(trend_value_text(f, summary_.mean)), qs(trend_value_text(f, summary_.deviation)),
             qs(trend_value_text(f, summary_.minimum)), qs(trend_value_text(f, summary_.maximum)));
}

QString TrendWindow::readout() const {
    if (!marked_)
        return QStringLiteral("Point at the plot, or focus it and use the arrow keys, to read a "
                              "frame's value.");
    const TrendPoint& p = points_[*marked_];
    return QDateTime::fromMSecsSinceEpoch(p.arrival_ms, Qt::LocalTime)
               .toString(QStringLiteral("HH:mm:ss.zzz")) +
           QStringLiteral("   ") + qs(trend_value_text(chosen().field, p.value)) +
           QStringLiteral("   (frame %1 of %2)").arg(*marked_ + 1).arg(points_.size());
}

bool TrendWindow::eventFilter(QObject* watched, QEvent* event) {
    // A combo box keeps the menu asked for over it (by the Menu key while it has the focus) and
    // has none of its own to show: the window's is meant.
    if (watched == choice && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    if (watched != picture_ || points_.empty())
        return AnalysisWindow::eventFilter(watched, event);
    std::optional<std::size_t> to = marked_;
    if (event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        to = trend_point_at(trend_plot(kTrendSize, points_, summary_), points_,
                            static_cast<int>(e->position().x()));
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const std::size_t last = points_.size() - 1;
        const std::size_t at = marked_.value_or(last);
        if (key == Qt::Key_Left)
            to = marked_ ? (at > 0 ? at - 1 : 0) : last;
        else if (key == Qt::Key_Right)
            to = marked_ ? std::min(at + 1, last) : last;
        else if (key == Qt::Key_Home)
            to = 0;
        else if (key == Qt::Key_End)
            to = last;
        else
            return AnalysisWindow::eventFilter(watched, event);
    } else {
        return AnalysisWindow::eventFilter(watched, event);
    }
    if (to != marked_) {
        marked_ = to;
        draw();
    }
    return event->type() == QEvent::KeyPress;
}

} // namespace orvane
