#include "window/analysis_windows.h"

#include "drawing/analysis_pictures.h"
#include "drawing/screen_inputs.h"

#include "core/analysis/spectrum_axis.h"
#include "window/accessible_roles.h"
#include "window/value_cells.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QVBoxLayout>

#include <vector>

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

void announce_cell(QTableWidget* table, int row, int column) {
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface* cells = view ? view->tableInterface() : nullptr;
    if (!cells)
        return;
    if (QAccessibleInterface* cell = cells->cellAt(row, column)) {
        QAccessibleEvent changed(cell, QAccessible::NameChanged);
        tell_readers(changed);
    }
}

constexpr std::array<const char*, 4> kStatisticColumns{"mean", "sd", "min", "max"};
constexpr int kStatisticsPerTrace = static_cast<int>(kStatisticColumns.size());
const QColor kTraceColours[3] = {QColor(0x00, 0x80, 0x00), QColor(0xc0, 0x00, 0x00),
                                 QColor(0xa0, 0x00, 0xa0)};
// A value outside its limit.
const QColor kOutside(0xff, 0xd0, 0xd0);

// In the unit of its row, as the values beside it.
std::string statistic_text(std::size_t row, double value) {
    switch (row) {
    case 5:
        return hertz_text(value);
    case 6:
        return seconds_text(value);
    case 7:
        return duty_text(value);
    default:
        return volts_text(value);
    }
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

AnalysisWindow::AnalysisWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), menu_(new QMenu(this)) {
    copy_picture = menu_->addAction(QStringLiteral("Copy picture"));
    save_picture = menu_->addAction(QStringLiteral("Save picture..."));
    exec_menu = [](QMenu& m, QPoint at) { m.exec(at); };
}

// The pictures, labels and table pass a right click on to here.
void AnalysisWindow::contextMenuEvent(QContextMenuEvent* event) {
    exec_menu(*menu_, event->globalPos());
}

namespace {

// A header whose items have colours of their own. For each section it paints, QHeaderView puts
// the item's colour into a fresh copy of the palette, and the style keys the pictures of section
// backgrounds it caches by the palette's identity: every paint (each change of focus, each
// frame) added a picture, until the pixmap cache was full and the process kept growing. The same
// colours are now always handed over in the same palette, so the cache holds one picture for
// each look of a section.
class ColouredHeader : public QHeaderView {
  public:
    using QHeaderView::QHeaderView;

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int section) const override {
        QHeaderView::initStyleOptionForIndex(option, section);
        if (section < 0)
            return;
        const auto at = static_cast<std::size_t>(section);
        if (palettes_.size() <= at)
            palettes_.resize(at + 1);
        // Compared by colours: a palette or style change still reaches the painting.
        if (palettes_[at] != option->palette)
            palettes_[at] = option->palette;
        option->palette = palettes_[at];
    }

  private:
    mutable std::vector<QPalette> palettes_;
};

// As the table's own header would be: clickable, marking the selected column's heading.
void give_coloured_header(QTableWidget* table) {
    auto* columns = new ColouredHeader(Qt::Horizontal, table);
    columns->setSectionsClickable(true);
    columns->setHighlightSections(true);
    table->setHorizontalHeader(columns);
}

} // namespace

MeasurementsWindow::MeasurementsWindow(QWidget* parent) : AnalysisWindow(parent) {
    setObjectName(QStringLiteral("measurements"));
    setWindowTitle(QStringLiteral("Measurements"));
    copy = new QAction(QStringLiteral("Copy"), this);
    menu().insertAction(copy_picture, copy);
    auto* box = new QVBoxLayout(this);
    // A table, so that a screen reader says each value with its row and channel.
    table_ = new QTableWidget(static_cast<int>(kMeasurementRows.size()), 2, this);
    give_coloured_header(table_);
    table_->setAccessibleName(QStringLiteral("Measurements"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setShowGrid(false);
    table_->setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the window's other controls; the arrows go from value to value.
    table_->setTabKeyNavigation(false);
    table_->setItemDelegate(new ValueCellDelegate(table_));
    for (std::size_t r = 0; r < kMeasurementRows.size(); ++r) {
        auto* head = new QTableWidgetItem(QString::fromLatin1(
            kMeasurementRows[r].data(), static_cast<qsizetype>(kMeasurementRows[r].size())));
        head->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table_->setVerticalHeaderItem(static_cast<int>(r), head);
    }
    add_column(0);
    add_column(1);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setDefaultSectionSize(120);
    // Sized to its contents only when the columns or the font change (fit_size): following
    // them always would lay the window out again for every value shown.
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    box->addWidget(table_);
    clipped_ = new QLabel(this);
    clipped_->setStyleSheet(QStringLiteral("color: #c00000"));
    clipped_->hide();
    box->addWidget(clipped_);
    frame_note_ = new QLabel(this);
    frame_note_->setObjectName(QStringLiteral("frame_note"));
    frame_note_->hide();
    box->addWidget(frame_note_);
    bar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(bar_);
    bar->setContentsMargins(0, 0, 0, 0);
    reset = new QPushButton(QStringLiteral("Reset"), bar_);
    reset->setToolTip(QStringLiteral("Start the statistics and the pass and fail counts again"));
    frames_ = new QLabel(bar_);
    auto* over_label = new QLabel(QStringLiteral("Over"), bar_);
    over = new QSpinBox(bar_);
    over->setRange(0, static_cast<int>(kMostStatisticsFrames));
    over->setSpecialValueText(QStringLiteral("all frames"));
    over->setSuffix(QStringLiteral(" frames"));
    over->setAccessibleName(QStringLiteral("Statistics over the last frames"));
    over_label->setBuddy(over);
    // 1 is no window of frames: from 0 the arrow goes to the smallest, and back.
    connect(over, &QSpinBox::valueChanged, this, [this](int n) {
        if (n == 1)
            over->setValue(over->property("last").toInt() == 0 ? 2 : 0);
        over->setProperty("last", over->value());
    });
    verdicts_ = new QLabel(bar_);
    mask_verdicts_ = new QLabel(bar_);
    mask_verdicts_->setObjectName(QStringLiteral("mask_verdicts"));
    bar->addWidget(reset);
    bar->addWidget(frames_);
    bar->addStretch(1);
    bar->addWidget(verdicts_);
    bar->addWidget(mask_verdicts_);
    bar->addWidget(over_label);
    bar->addWidget(over);
    bar_->hide();
    box->addWidget(bar_);
    box->addWidget(
        footnote(QStringLiteral("Volts from mid-scale (0x8000 = 0 V); samples 3 to 511."), this));
    box->setSizeConstraint(QLayout::SetFixedSize);
    menu().addSeparator();
    statistics = menu().addAction(QStringLiteral("Statistics"));
    statistics->setCheckable(true);
    limits = menu().addAction(QStringLiteral("Limits..."));
    mask = menu().addAction(QStringLiteral("Mask..."));
    trend = menu().addAction(QStringLiteral("Trend..."));
    connect(statistics, &QAction::toggled, this, [this](bool on) { show_statistics(on); });
    ensurePolished();
    fit_rows();
}

void MeasurementsWindow::add_column(int c) {
    const QColor colours[3] = {QColor(0x00, 0x80, 0x00), QColor(0xc0, 0x00, 0x00),
                               QColor(0xa0, 0x00, 0xa0)};
    auto* head = new QTableWidgetItem(c < 2 ? QStringLiteral("CH%1").arg(c + 1) : QString());
    head->setForeground(colours[c]);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    head->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setHorizontalHeaderItem(c, head);
    const QFont numbers = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int row = 0; row < table_->rowCount(); ++row) {
        auto* v = new QTableWidgetItem(QString::fromUtf8(kNoValue.data()));
        v->setFont(numbers);
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(row, c, v);
    }
}

void MeasurementsWindow::set_math_column(bool on) {
    if (shows_math() == on)
        return;
    table_->setColumnCount(on ? 3 : 2);
    if (on)
        add_column(2);
    fit_size();
}

// The rows fit their contents, which only a font or style changes. Sized once, instead of the
// table sizing every row again for each value shown (two dozen times a frame).
void MeasurementsWindow::fit_rows() {
    QHeaderView* rows = table_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->resizeRowsToContents();
    rows->setSectionResizeMode(QHeaderView::Fixed);
}

// Follows the contents once: the size is worked out again at the next layout and then kept.
void MeasurementsWindow::fit_size() {
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
}

void MeasurementsWindow::changeEvent(QEvent* event) {
    AnalysisWindow::changeEvent(event);
    if (table_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        fit_rows();
        fit_size();
    }
}

void MeasurementsWindow::show_column(std::size_t column, const Measurements& m) {
    const auto texts = measurement_texts(m);
    for (std::size_t r = 0; r < texts.size(); ++r) {
        QTableWidgetItem* item = table_->item(static_cast<int>(r), static_cast<int>(column));
        const QString text = qs(texts[r]);
        if (item->text() != text) {
            item->setText(text);
            // A reader that has the table open is told of each value that changed, as a
            // label's text change would tell it.
            if (readers_listening())
                announce_cell(table_, static_cast<int>(r), static_cast<int>(column));
        }
    }
    notes_[column] = m.clipped ? QStringLiteral("clipped") : QString();
    shown_.push_back(
        {table_->horizontalHeaderItem(static_cast<int>(column))->text().toStdString(), m});
}

void MeasurementsWindow::show_frame(const FrameSamples& frame, std::optional<MathOp> math) {
    shown_.clear();
    show_column(0, measure_channel(frame.ch1, frame.Tbase_scale));
    show_column(1, measure_channel(frame.ch2, frame.Tbase_scale));
    set_math_column(math.has_value());
    if (math) {
        const MathSamples m = math_samples(frame, *math);
        const std::string_view label = math_choice(*math).label;
        table_->horizontalHeaderItem(2)->setText(
            QStringLiteral("Math: ") +
            QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size())));
        show_column(2, measure_volts(m.drawn_volts(), frame.Tbase_scale, m.clipped));
    } else {
        notes_[2].clear();
    }
    QStringList clipped;
    for (int c = 0; c < table_->columnCount(); ++c)
        if (!notes_[static_cast<std::size_t>(c)].isEmpty())
            clipped << table_->horizontalHeaderItem(c)->text() + QStringLiteral(" clipped");
    clipped_->setText(clipped.join(QStringLiteral(", ")));
    clipped_->setVisible(!clipped.isEmpty());
}

void MeasurementsWindow::show_note(const QString& note) {
    if (note == frame_note_->text())
        return;
    frame_note_->setText(note);
    frame_note_->setVisible(!note.isEmpty());
}

QString MeasurementsWindow::frame_note() const {
    return frame_note_->text();
}

QString MeasurementsWindow::copied_text() const {
    return QString::fromStdString(measurements_text(shown_));
}

QImage MeasurementsWindow::picture() {
    return grab().toImage();
}

QString MeasurementsWindow::value(int channel, std::size_t row) const {
    const QTableWidgetItem* item = table_->item(static_cast<int>(row), channel - 1);
    return item ? item->text() : QString();
}

QString MeasurementsWindow::note(int channel) const {
    return notes_[static_cast<std::size_t>(channel - 1)];
}

QString MeasurementsWindow::math_heading() const {
    const QTableWidgetItem* head = table_->horizontalHeaderItem(2);
    return head ? head->text() : QString();
}

bool MeasurementsWindow::shows_math() const {
    return table_->columnCount() == 3;
}

// A table of its own, made the first time it is asked for: until then the window is the one it
// always was, for the eye and for a screen reader, and the values' table keeps its columns.
void MeasurementsWindow::show_statistics(bool on) {
    if (on && !statistics_table_) {
        statistics_table_ = new QTableWidget(static_cast<int>(kMeasurementRows.size()), 0, this);
        QTableWidget* t = statistics_table_;
        give_coloured_header(t);
        t->setObjectName(QStringLiteral("statistics"));
        t->setAccessibleName(QStringLiteral("Statistics over the frames"));
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setShowGrid(false);
        t->setFocusPolicy(Qt::StrongFocus);
        t->setTabKeyNavigation(false);
        t->setItemDelegate(new ValueCellDelegate(t));
        for (std::size_t r = 0; r < kMeasurementRows.size(); ++r)
            t->setVerticalHeaderItem(
                static_cast<int>(r),
                new QTableWidgetItem(*table_->verticalHeaderItem(static_cast<int>(r))));
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        t->horizontalHeader()->setDefaultSectionSize(95);
        t->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(table_) + 1, t);
        // Tab goes down the window as it reads: from the values to these, then to the bar.
        setTabOrder(table_, t);
        // The wider table below does not stretch the values' one.
        layout()->setAlignment(table_, Qt::AlignLeft);
        set_statistics_columns(2);
        QHeaderView* rows = t->verticalHeader();
        rows->setSectionResizeMode(QHeaderView::ResizeToContents);
        t->resizeRowsToContents();
        rows->setSectionResizeMode(QHeaderView::Fixed);
    }
    if (statistics_table_)
        statistics_table_->setVisible(on);
    bar_->setVisible(wants_bar());
}

bool MeasurementsWindow::wants_bar() const {
    return shows_statistics() || !verdicts_->text().isEmpty() || !mask_verdicts_->text().isEmpty();
}

void MeasurementsWindow::show_mask(const QString& text, bool failed, const QString& tip) {
    if (text == mask_verdicts_->text() && tip == mask_verdicts_->toolTip())
        return;
    mask_verdicts_->setText(text);
    mask_verdicts_->setToolTip(tip);
    mask_verdicts_->setAccessibleDescription(tip);
    mask_verdicts_->setStyleSheet(failed ? QStringLiteral("color: #c00000") : QString());
    bar_->setVisible(wants_bar());
}

QString MeasurementsWindow::mask_text() const {
    return mask_verdicts_->text();
}

void MeasurementsWindow::set_statistics_columns(int traces) {
    QTableWidget* t = statistics_table_;
    const int columns = traces * kStatisticsPerTrace;
    if (t->columnCount() == columns)
        return;
    const int before = t->columnCount();
    t->setColumnCount(columns);
    const QFont numbers = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int c = before; c < columns; ++c) {
        const int trace = c / kStatisticsPerTrace;
        auto* head = new QTableWidgetItem(
            (trace < 2 ? QStringLiteral("CH%1 ").arg(trace + 1) : QStringLiteral("Math ")) +
            QLatin1String(kStatisticColumns[static_cast<std::size_t>(c % kStatisticsPerTrace)]));
        head->setForeground(kTraceColours[trace]);
        head->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setHorizontalHeaderItem(c, head);
        for (int r = 0; r < t->rowCount(); ++r) {
            auto* v = new QTableWidgetItem(QString::fromUtf8(kNoValue.data()));
            v->setFont(numbers);
            v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            t->setItem(r, c, v);
        }
    }
}

bool MeasurementsWindow::shows_statistics() const {
    return statistics->isChecked();
}

void MeasurementsWindow::show_watch(const FrameWatch& watch,
                                    const std::vector<const MeasurementLimit*>& broken, bool math) {
    const std::size_t n = watch.statistics().frames();
    frames_->setText(n == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(n));
    const QString verdicts = watch.limits().empty() ? QString()
                                                    : QStringLiteral("Limits: %1 passed, %2 failed")
                                                          .arg(watch.passed())
                                                          .arg(watch.failed());
    if (verdicts != verdicts_->text()) {
        verdicts_->setText(verdicts);
        verdicts_->setStyleSheet(watch.failed() > 0 ? QStringLiteral("color: #c00000") : QString());
        bar_->setVisible(wants_bar());
    }
    if (shows_statistics() && statistics_table_) {
        const int traces = math ? 3 : 2;
        set_statistics_columns(traces);
        for (int t = 0; t < traces; ++t)
            for (std::size_t r = 0; r < kMeasurementRows.size(); ++r) {
                const StatisticsSummary s =
                    watch.statistics().of(static_cast<StatisticsTrace>(t), r).summary();
                const double values[] = {s.mean, s.deviation, s.minimum, s.maximum};
                for (int k = 0; k < kStatisticsPerTrace; ++k) {
                    QTableWidgetItem* item =
                        statistics_table_->item(static_cast<int>(r), t * kStatisticsPerTrace + k);
                    const QString text =
                        s.count == 0 ? QString::fromUtf8(kNoValue.data())
                                     : qs(statistic_text(r, values[static_cast<std::size_t>(k)]));
                    if (item->text() != text)
                        item->setText(text);
                }
            }
    }
    // The values the last frame had outside their limits, with the limit they broke.
    for (int t = 0; t < table_->columnCount(); ++t)
        for (std::size_t r = 0; r < kMeasurementRows.size(); ++r) {
            QString outside;
            for (const MeasurementLimit* l : broken)
                if (static_cast<int>(l->trace) == t && l->quantity == kMeasurementFields[r].name)
                    outside += (outside.isEmpty() ? QString() : QStringLiteral(", ")) + qs(l->text);
            const QString tip =
                outside.isEmpty() ? QString() : QStringLiteral("Outside ") + outside;
            QTableWidgetItem* item = table_->item(static_cast<int>(r), t);
            if (item->toolTip() == tip)
                continue;
            item->setToolTip(tip);
            item->setData(Qt::BackgroundRole, outside.isEmpty() ? QVariant() : QVariant(kOutside));
        }
}

QString MeasurementsWindow::statistic(int channel, std::size_t row, std::size_t which) const {
    const QTableWidgetItem* item =
        statistics_table_
            ? statistics_table_->item(static_cast<int>(row),
                                      (channel - 1) * kStatisticsPerTrace + static_cast<int>(which))
            : nullptr;
    return item ? item->text() : QString();
}

QString MeasurementsWindow::frames_text() const {
    return frames_->text();
}

QString MeasurementsWindow::verdicts_text() const {
    return verdicts_->text();
}

bool MeasurementsWindow::marked(int channel, std::size_t row) const {
    const QTableWidgetItem* item = table_->item(static_cast<int>(row), channel - 1);
    return item && item->data(Qt::BackgroundRole).isValid();
}

SpectrumWindow::SpectrumWindow(QWidget* parent) : AnalysisWindow(parent) {
    setObjectName(QStringLiteral("spectrum"));
    setWindowTitle(QStringLiteral("Spectrum"));
    copy = new QAction(QStringLiteral("Copy"), this);
    menu().insertAction(copy_picture, copy);
    export_spectrum = menu().addAction(QStringLiteral("Export spectrum..."));
    menu().addSeparator();
    logarithmic = menu().addAction(QStringLiteral("Logarithmic frequency axis"));
    logarithmic->setCheckable(true);
    connect(logarithmic, &QAction::toggled, this, [this] {
        draw();
        show_readout();
    });

    auto* box = new QVBoxLayout(this);
    picture_ = new PictureView(kSpectrumSize, this);
    picture_->setAccessibleName(QStringLiteral("Spectrum plot"));
    picture_->setMouseTracking(true);
    picture_->installEventFilter(this);
    // The level under the marker is read by keyboard too: focused, the arrows move it.
    picture_->setFocusPolicy(Qt::StrongFocus);
    picture_->setAccessibleDescription(
        QStringLiteral("Left and Right move the marker a bin, Page Up and Page Down ten bins, "
                       "Home and End to the ends; the level there is read out below"));
    peaks_ = new QLabel(this);
    readout_ = new QLabel(this);
    auto* scale =
        footnote(QStringLiteral("Hann window; dB relative to 1 V RMS; CH1 green, CH2 red"), this);
    box->addWidget(picture_);
    box->addWidget(peaks_);
    box->addWidget(readout_);
    box->addWidget(scale);
    box->setSizeConstraint(QLayout::SetFixedSize);
    show_readout();
}

void SpectrumWindow::show_frame(const FrameSamples& frame, bool ch1_shown, bool ch2_shown) {
    QStringList peaks;
    const auto add = [&](int channel, const ChannelSamples& samples, std::optional<Spectrum>& s) {
        s = channel_spectrum(samples, frame.Tbase_scale);
        QString text = QStringLiteral("CH%1 peak ").arg(channel);
        if (s->peak_frequency && s->peak_dbv)
            text += qs(hertz_text(s->peak_frequency)) + QStringLiteral(", ") +
                    qs(dbv_text(*s->peak_dbv));
        else
            text += QString::fromUtf8(kNoValue.data());
        peaks << text;
    };
    ch1_.reset();
    ch2_.reset();
    if (ch1_shown)
        add(1, frame.ch1, ch1_);
    if (ch2_shown)
        add(2, frame.ch2, ch2_);
    draw();
    peaks_->setText(peaks.join(QStringLiteral("    ")));
    copy->setEnabled(ch1_ || ch2_);
    export_spectrum->setEnabled(ch1_ || ch2_);
    show_readout();
}

std::vector<SpectrumTrace> SpectrumWindow::traces() const {
    std::vector<SpectrumTrace> traces;
    if (ch1_)
        traces.push_back({&*ch1_, kCh1Colour});
    if (ch2_)
        traces.push_back({&*ch2_, kCh2Colour});
    return traces;
}

std::optional<std::size_t> SpectrumWindow::pointed_bin() const {
    const std::optional<FrequencyAxis> axis = spectrum_axis(traces(), logarithmic->isChecked());
    if (!axis || axis->bin_hz <= 0)
        return std::nullopt;
    if (!mouse_x_) {
        if (!key_bin_ || !picture_->hasFocus())
            return std::nullopt;
        return std::max(*key_bin_, logarithmic->isChecked() ? std::size_t{1} : std::size_t{0});
    }
    const double across = spectrum_fraction_at(kSpectrumSize, *mouse_x_);
    if (across < 0 || across > 1)
        return std::nullopt;
    return axis->bin_at(across);
}

void SpectrumWindow::draw() {
    marked_bin_ = pointed_bin();
    picture_->update(
        painter_.draw(picture_->pixels(), traces(), logarithmic->isChecked(), marked_bin_));
}

std::string SpectrumWindow::csv(std::string_view source) const {
    return spectrum_csv(ch1_ ? &*ch1_ : nullptr, ch2_ ? &*ch2_ : nullptr, source);
}

bool SpectrumWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn ||
         event->type() == QEvent::FocusOut)) {
        const Spectrum* any = ch1_ ? &*ch1_ : ch2_ ? &*ch2_ : nullptr;
        bool used = false;
        if (event->type() == QEvent::KeyPress && any) {
            const auto last = static_cast<int>(any->dbv.size()) - 1;
            const int at = key_bin_ ? static_cast<int>(*key_bin_) : 0;
            std::optional<int> to;
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
                to = at - 1;
                break;
            case Qt::Key_Right:
                to = at + 1;
                break;
            case Qt::Key_PageDown:
                to = at - 10;
                break;
            case Qt::Key_PageUp:
                to = at + 10;
                break;
            case Qt::Key_Home:
                to = 0;
                break;
            case Qt::Key_End:
                to = last;
                break;
            default:
                break;
            }
            if (to) {
                key_bin_ = static_cast<std::size_t>(std::clamp(*to, 0, last));
                mouse_x_.reset();
                used = true;
            }
        }
        // Focus comes to the peak, where a reader most likely wants to start.
        if (event->type() == QEvent::FocusIn && !key_bin_ && any)
            key_bin_ = static_cast<std::size_t>(any->peak_bin.value_or(0));
        if (pointed_bin() != marked_bin_)
            draw();
        show_readout();
        if (used)
            return true;
    }
    if (watched == picture_ &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave)) {
        if (event->type() == QEvent::MouseMove)
            mouse_x_ = static_cast<QMouseEvent*>(event)->position().toPoint().x();
        else
            mouse_x_.reset();
        // The picture is drawn again only when the marker moves to another bin.
        if (pointed_bin() != marked_bin_)
            draw();
        show_readout();
    }
    return AnalysisWindow::eventFilter(watched, event);
}

void SpectrumWindow::show_readout() {
    QString text = QStringLiteral(
        "Point at the plot, or give it the focus and press Left or Right, to read the level at a "
        "frequency");
    if (const std::optional<std::size_t> bin = pointed_bin())
        text = qs(spectrum_readout(ch1_ ? &*ch1_ : nullptr, ch2_ ? &*ch2_ : nullptr, *bin));
    if (readout_->text() != text)
        readout_->setText(text);
}

const QImage& SpectrumWindow::image() const {
    return picture_->image();
}

QString SpectrumWindow::peak_text() const {
    return peaks_->text();
}

QString SpectrumWindow::readout() const {
    return readout_->text();
}

XyWindow::XyWindow(QWidget* parent) : AnalysisWindow(parent) {
    setObjectName(QStringLiteral("xy"));
    setWindowTitle(QStringLiteral("XY"));
    menu().addSeparator();
    centred = menu().addAction(QStringLiteral("Centre each channel on 0 V"));
    centred->setCheckable(true);
    connect(centred, &QAction::toggled, this, [this] { draw(); });
    auto* box = new QVBoxLayout(this);
    picture_ = new PictureView(QSize(kXySize, kXySize), this);
    picture_->setAccessibleName(QStringLiteral("XY plot"));
    box->addWidget(picture_);
    axes_ = footnote(QString(), this);
    box->addWidget(axes_);
    box->setSizeConstraint(QLayout::SetFixedSize);
    draw();
}

void XyWindow::show_frame(const FrameRows& rows, int Vposch1, int Vposch2, XyChannelScale ch1,
                          XyChannelScale ch2) {
    rows_ = rows;
    Vposch1_ = Vposch1;
    Vposch2_ = Vposch2;
    ch1_ = ch1;
    ch2_ = ch2;
    draw();
}

QString XyWindow::axes_text() const {
    return axes_->text();
}

void XyWindow::draw() {
    const bool centre = centred->isChecked();
    if (ch1_.volts_per_row > 0 && ch2_.volts_per_row > 0) {
        ch1_.Vpos = Vposch1_;
        ch2_.Vpos = Vposch2_;
        // A line for each channel: in one, the window grew wider than its plot.
        axes_->setText(qs(xy_axes_text(ch1_, ch2_, centre))
                           .replace(QStringLiteral("; "), QStringLiteral("\n")));
    } else {
        // As many lines as the scale will take, so that the window keeps its size.
        axes_->setText(centre
                           ? QStringLiteral("CH1 across\nCH2 up\neach centred on its 0 V")
                           : QStringLiteral("CH1 across\nCH2 up\neach at its place on the screen"));
    }
    if (!rows_)
        return;
    picture_->update(
        painter_.draw(picture_->pixels(), xy_points(*rows_, Vposch1_, Vposch2_, centre)));
}

const QImage& XyWindow::image() const {
    return picture_->image();
}

} // namespace orvane
