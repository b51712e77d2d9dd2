#include "window/analysis_windows.h"

#include "drawing/analysis_pictures.h"
#include "drawing/screen_inputs.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QSize kSpectrumSize(517, 300);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

PictureView::PictureView(QSize size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

MeasurementsWindow::MeasurementsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("measurements"));
    setWindowTitle(QStringLiteral("Measurements"));
    auto* grid = new QGridLayout(this);
    const QFont numbers = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int c = 0; c < 2; ++c) {
        auto* head = new QLabel(QStringLiteral("CH%1").arg(c + 1), this);
        head->setAlignment(Qt::AlignRight);
        head->setStyleSheet(c == 0 ? QStringLiteral("color: #008000; font-weight: bold")
                                   : QStringLiteral("color: #c00000; font-weight: bold"));
        grid->addWidget(head, 0, c + 1);
    }
    math_head_ = new QLabel(this);
    math_head_->setAlignment(Qt::AlignRight);
    math_head_->setStyleSheet(QStringLiteral("color: #a000a0; font-weight: bold"));
    grid->addWidget(math_head_, 0, 3);
    for (std::size_t r = 0; r < kRows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        grid->addWidget(new QLabel(QString::fromLatin1(kRows[r].data(),
                                                       static_cast<qsizetype>(kRows[r].size())),
                                   this),
                        row, 0);
        for (int c = 0; c < 3; ++c) {
            auto* v = new QLabel(QString::fromUtf8(kNoValue.data()), this);
            v->setFont(numbers);
            v->setAlignment(Qt::AlignRight);
            v->setMinimumWidth(110);
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            values_[static_cast<std::size_t>(c)][r] = v;
            grid->addWidget(v, row, c + 1);
        }
    }
    const int last = static_cast<int>(kRows.size()) + 1;
    for (int c = 0; c < 3; ++c) {
        auto* n = new QLabel(this);
        n->setAlignment(Qt::AlignRight);
        n->setStyleSheet(QStringLiteral("color: #c00000"));
        notes_[static_cast<std::size_t>(c)] = n;
        grid->addWidget(n, last, c + 1);
    }
    auto* zero =
        new QLabel(QStringLiteral("Volts from mid-scale (0x8000 = 0 V); samples 3 to 511."), this);
    zero->setEnabled(false);
    grid->addWidget(zero, last + 1, 0, 1, 4);
    // Off until a math trace is shown.
    math_head_->hide();
    for (QLabel* v : values_[2])
        v->hide();
    notes_[2]->hide();
}

void MeasurementsWindow::show_column(std::size_t column, const Measurements& m) {
    const std::array<std::string, kRows.size()> texts{
        volts_text(m.peak_to_peak), volts_text(m.maximum), volts_text(m.minimum),
        volts_text(m.mean),         volts_text(m.ac_rms),  hertz_text(m.frequency),
        seconds_text(m.period),     duty_text(m.duty)};
    for (std::size_t r = 0; r < texts.size(); ++r)
        values_[column][r]->setText(qs(texts[r]));
    notes_[column]->setText(m.clipped ? QStringLiteral("clipped") : QString());
}

void MeasurementsWindow::show_frame(const FrameSamples& frame, std::optional<MathOp> math) {
    show_column(0, measure_channel(frame.ch1, frame.Tbase_scale));
    show_column(1, measure_channel(frame.ch2, frame.Tbase_scale));
    if (math) {
        const MathSamples m = math_samples(frame, *math);
        show_column(2, measure_volts(m.drawn_volts(), frame.Tbase_scale, m.clipped));
        const std::string_view label = math_choice(*math).label;
        math_head_->setText(
            QStringLiteral("Math: ") +
            QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())));
    }
    math_head_->setVisible(math.has_value());
    for (QLabel* v : values_[2])
        v->setVisible(math.has_value());
    notes_[2]->setVisible(math.has_value());
}

QString MeasurementsWindow::value(int channel, std::size_t row) const {
    return values_[static_cast<std::size_t>(channel - 1)][row]->text();
}

QString MeasurementsWindow::note(int channel) const {
    return notes_[static_cast<std::size_t>(channel - 1)]->text();
}

QString MeasurementsWindow::math_heading() const {
    return math_head_->text();
}

bool MeasurementsWindow::shows_math() const {
    return !math_head_->isHidden();
}

SpectrumWindow::SpectrumWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("spectrum"));
    setWindowTitle(QStringLiteral("Spectrum"));
    auto* box = new QVBoxLayout(this);
    picture_ = new PictureView(kSpectrumSize, this);
    peaks_ = new QLabel(this);
    auto* scale =
        new QLabel(QStringLiteral("Hann window; dB relative to 1 V RMS; CH1 green, CH2 red"), this);
    scale->setEnabled(false);
    box->addWidget(picture_);
    box->addWidget(peaks_);
    box->addWidget(scale);
    box->setSizeConstraint(QLayout::SetFixedSize);
}

void SpectrumWindow::show_frame(const FrameSamples& frame, bool ch1_shown, bool ch2_shown) {
    Spectrum ch1, ch2;
    std::vector<SpectrumTrace> traces;
    QStringList peaks;
    const auto add = [&](int channel, const ChannelSamples& samples, Spectrum& s, QRgb colour) {
        s = channel_spectrum(samples, frame.Tbase_scale);
        traces.push_back({&s, colour});
        QString text = QStringLiteral("CH%1 peak ").arg(channel);
        if (s.peak_bin)
            text += qs(hertz_text(s.peak_hz())) + QStringLiteral(", ") +
                    QString::number(s.dbv[static_cast<std::size_t>(*s.peak_bin)], 'f', 1) +
                    QStringLiteral(" dBV");
        else
            text += QString::fromUtf8(kNoValue.data());
        peaks << text;
    };
    if (ch1_shown)
        add(1, frame.ch1, ch1, kCh1Colour);
    if (ch2_shown)
        add(2, frame.ch2, ch2, kCh2Colour);
    painter_.draw(picture_->pixels(), traces);
    picture_->update();
    peaks_->setText(peaks.join(QStringLiteral("    ")));
}

const QImage& SpectrumWindow::image() const {
    return picture_->image();
}

QString SpectrumWindow::peak_text() const {
    return peaks_->text();
}

XyWindow::XyWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("xy"));
    setWindowTitle(QStringLiteral("XY"));
    auto* box = new QVBoxLayout(this);
    picture_ = new PictureView(QSize(kXySize, kXySize), this);
    box->addWidget(picture_);
    auto* axes =
        new QLabel(QStringLiteral("CH1 across, CH2 up, each at its place on the screen"), this);
    axes->setEnabled(false);
    box->addWidget(axes);
    box->setSizeConstraint(QLayout::SetFixedSize);
}

void XyWindow::show_frame(const FrameRows& rows, int Vposch1, int Vposch2) {
    draw_xy_picture(picture_->pixels(), xy_points(rows, Vposch1, Vposch2));
    picture_->update();
}

const QImage& XyWindow::image() const {
    return picture_->image();
}

} // namespace orvane
