#include "window/analysis_windows.h"

#include "drawing/analysis_pictures.h"
#include "drawing/screen_inputs.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QSize kSpectrumSize(517, 300);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A footnote in the muted colour of disabled text, without being disabled: a screen reader
// would skip it or call it unavailable.
QLabel* footnote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(p);
    return label;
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
    auto* box = new QVBoxLayout(this);
    // A table, so that a screen reader says each value with its row and channel.
    table_ = new QTableWidget(static_cast<int>(kRows.size()), 3, this);
    table_->setAccessibleName(QStringLiteral("Measurements"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setShowGrid(false);
    table_->setFocusPolicy(Qt::StrongFocus);
    const QFont numbers = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QColor colours[3] = {QColor(0x00, 0x80, 0x00), QColor(0xc0, 0x00, 0x00),
                               QColor(0xa0, 0x00, 0xa0)};
    for (int c = 0; c < 3; ++c) {
        auto* head = new QTableWidgetItem(c < 2 ? QStringLiteral("CH%1").arg(c + 1) : QString());
        head->setForeground(colours[c]);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        head->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setHorizontalHeaderItem(c, head);
    }
    for (std::size_t r = 0; r < kRows.size(); ++r) {
        const int row = static_cast<int>(r);
        auto* head = new QTableWidgetItem(
            QString::fromLatin1(kRows[r].data(), static_cast<qsizetype>(kRows[r].size())));
        head->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table_->setVerticalHeaderItem(row, head);
        for (int c = 0; c < 3; ++c) {
            auto* v = new QTableWidgetItem(QString::fromUtf8(kNoValue.data()));
            v->setFont(numbers);
            v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table_->setItem(row, c, v);
        }
    }
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setDefaultSectionSize(120);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Off until a math trace is shown.
    table_->setColumnHidden(2, true);
    box->addWidget(table_);
    clipped_ = new QLabel(this);
    clipped_->setStyleSheet(QStringLiteral("color: #c00000"));
    clipped_->hide();
    box->addWidget(clipped_);
    box->addWidget(
        footnote(QStringLiteral("Volts from mid-scale (0x8000 = 0 V); samples 3 to 511."), this));
    box->setSizeConstraint(QLayout::SetFixedSize);
}

void MeasurementsWindow::show_column(std::size_t column, const Measurements& m) {
    const std::array<std::string, kRows.size()> texts{
        volts_text(m.peak_to_peak), volts_text(m.maximum), volts_text(m.minimum),
        volts_text(m.mean),         volts_text(m.ac_rms),  hertz_text(m.frequency),
        seconds_text(m.period),     duty_text(m.duty)};
    for (std::size_t r = 0; r < texts.size(); ++r) {
        QTableWidgetItem* item = table_->item(static_cast<int>(r), static_cast<int>(column));
        const QString text = qs(texts[r]);
        if (item->text() != text)
            item->setText(text);
    }
    notes_[column] = m.clipped ? QStringLiteral("clipped") : QString();
}

void MeasurementsWindow::show_frame(const FrameSamples& frame, std::optional<MathOp> math) {
    show_column(0, measure_channel(frame.ch1, frame.Tbase_scale));
    show_column(1, measure_channel(frame.ch2, frame.Tbase_scale));
    if (math) {
        const MathSamples m = math_samples(frame, *math);
        show_column(2, measure_volts(m.drawn_volts(), frame.Tbase_scale, m.clipped));
        const std::string_view label = math_choice(*math).label;
        table_->horizontalHeaderItem(2)->setText(
            QStringLiteral("Math: ") +
            QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())));
    } else {
        notes_[2].clear();
    }
    table_->setColumnHidden(2, !math.has_value());
    QStringList clipped;
    for (int c = 0; c < 3; ++c)
        if (!notes_[static_cast<std::size_t>(c)].isEmpty())
            clipped << table_->horizontalHeaderItem(c)->text() + QStringLiteral(" clipped");
    clipped_->setText(clipped.join(QStringLiteral(", ")));
    clipped_->setVisible(!clipped.isEmpty());
}

QString MeasurementsWindow::value(int channel, std::size_t row) const {
    return table_->item(static_cast<int>(row), channel - 1)->text();
}

QString MeasurementsWindow::note(int channel) const {
    return notes_[static_cast<std::size_t>(channel - 1)];
}

QString MeasurementsWindow::math_heading() const {
    return table_->horizontalHeaderItem(2)->text();
}

bool MeasurementsWindow::shows_math() const {
    return !table_->isColumnHidden(2);
}

SpectrumWindow::SpectrumWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("spectrum"));
    setWindowTitle(QStringLiteral("Spectrum"));
    auto* box = new QVBoxLayout(this);
    picture_ = new PictureView(kSpectrumSize, this);
    peaks_ = new QLabel(this);
    auto* scale =
        footnote(QStringLiteral("Hann window; dB relative to 1 V RMS; CH1 green, CH2 red"), this);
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
                    qs(dbv_text(s.dbv[static_cast<std::size_t>(*s.peak_bin)]));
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
        footnote(QStringLiteral("CH1 across, CH2 up, each at its place on the screen"), this);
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
