#include "window/history_window.h"

#include "core/analysis/measurement_table.h"
#include "core/files/frame_recording.h"
#include "core/files/sample_export.h"
#include "core/frame/frame_samples.h"
#include "drawing/mask_drawing.h"
#include "drawing/waveform_screen.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "window/analysis_windows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// What holding the frame to the mask found, for its tooltip and the search; empty without a mask.
QString mask_note(const HistoryEntry& e) {
    if (!e.mask)
        return {};
    if (!e.mask->tested())
        return QStringLiteral("Not held to the mask: ") + qs(e.mask->untested);
    if (!e.mask->failed())
        return QStringLiteral("Within the mask");
    return QStringLiteral("Outside the mask: ") + qs(mask_outside_text(e.mask->test));
}

QDateTime local_time(int64_t utc_ms) {
    return QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::LocalTime);
}

// Home and End go to the newest and the oldest frame, as in any list, rather than to the first
// and last column of the row. They keep the column: the table's own Ctrl+End also goes to the
// last column, and scrolling to it pushed the arrival times off the left edge.
class HistoryList : public QTableView {
  public:
    using QTableView::QTableView;
    // Where the row menu comes up, on the screen.
    std::function<void(QPoint)> open_menu;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (action != MoveHome && action != MoveEnd)
            return QTableView::moveCursor(action, modifiers);
        const int rows = model()->rowCount(rootIndex());
        if (rows == 0)
            return {};
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
    }
    // From the Menu key, under the current row rather than in the middle of the list.
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!open_menu)
            return;
        QPoint at = event->globalPos();
        if (event->reason() != QContextMenuEvent::Mouse) {
            const QRect row = visualRect(currentIndex());
            at = viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint(0, 0));
        }
        open_menu(at);
        event->accept();
    }
};

// A frequency that is not there sorts below every other.
QVariant frequency_key(const std::optional<double>& hz) {
    return hz ? *hz : -1.0;
}

} // namespace

QString arrival_text(int64_t utc_ms) {
    return local_time(utc_ms).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString arrival_date_text(int64_t utc_ms) {
    return local_time(utc_ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t"));
}

std::string measurement_time_text(int64_t utc_ms) {
    return QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::UTC)
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

HistoryModel::HistoryModel(std::size_t frames, QObject* parent)
    : QAbstractTableModel(parent), history_(frames) {}

void HistoryModel::add(HistoryEntry entry) {
    if (history_.capacity() == 0)
        return;
    // The oldest entries are the last rows.
    if (const std::size_t drops = history_.drops_for(entry); drops > 0) {
        const int last = static_cast<int>(history_.size()) - 1;
        beginRemoveRows({}, last - static_cast<int>(drops) + 1, last);
        history_.drop_oldest(drops);
        endRemoveRows();
    }
    beginInsertRows({}, 0, 0);
    history_.add(std::move(entry));
    endInsertRows();
}

const HistoryEntry* HistoryModel::entry(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= history_.size())
        return nullptr;
    return &history_.newest(static_cast<std::size_t>(row));
}

int HistoryModel::row_of(uint64_t number) const {
    if (history_.empty())
        return -1;
    const uint64_t newest = history_.newest(0).number;
    if (number > newest || newest - number >= history_.size())
        return -1;
    return static_cast<int>(newest - number);
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(history_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    const HistoryEntry* e = entry(index.row());
    if (!e)
        return {};
    if (role == Qt::ToolTipRole) {
        QString tip = arrival_date_text(e->arrival_ms);
        if (!e->outside_limits.empty())
            tip += QStringLiteral("\nOutside ") + qs(e->outside_limits);
        if (const QString m = mask_note(*e); !m.isEmpty())
            tip += u'\n' + m;
        return tip;
    }
    // As qulonglong: the proxy sorts other integer types as their texts.
    if (role == kNumberRole)
        return static_cast<qulonglong>(e->number);
    if (role == kSortRole) {
        switch (index.column()) {
        case Arrived:
            return static_cast<qulonglong>(e->number);
        case Ch1Vpp:
            return e->ch1().peak_to_peak;
        case Ch1Freq:
            return frequency_key(e->ch1().frequency);
        case Ch2Vpp:
            return e->ch2().peak_to_peak;
        case Ch2Freq:
            return frequency_key(e->ch2().frequency);
        case StoppedBy:
            return qs(e->stopped_by);
        case Trigger:
            // Untriggered first, then by the edge's place.
            return !e->trigger ? -2.0 : e->trigger->point ? e->trigger->point->crossing : -1.0;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == Arrived || index.column() == StoppedBy || index.column() == Trigger
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Arrived:
        return arrival_text(e->arrival_ms);
    case Ch1Vpp:
        return qs(volts_text(e->ch1().peak_to_peak));
    case Ch1Freq:
        return qs(hertz_text(e->ch1().frequency));
    case Ch2Vpp:
        return qs(volts_text(e->ch2().peak_to_peak));
    case Ch2Freq:
        return qs(hertz_text(e->ch2().frequency));
    case StoppedBy:
        return qs(e->stopped_by);
    case Trigger:
        return e->trigger ? qs(trigger_outcome_text(*e->trigger)) : QString();
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kHeads[kColumns] = {"Arrived",  "CH1 Vpp",    "CH1 freq", "CH2 Vpp",
                                                 "CH2 freq", "Stopped by", "Trigger"};
    return section >= 0 && section < kColumns ? QString::fromLatin1(kHeads[section]) : QVariant();
}

std::vector<HistoryChoice> standard_history_choices() {
    return {{QStringLiteral("All frames"), nullptr},
            {QStringLiteral("Stopped by a condition"),
             [](const HistoryEntry& e) { return !e.stopped_by.empty(); }},
            {QStringLiteral("Not stopped by a condition"),
             [](const HistoryEntry& e) { return e.stopped_by.empty(); }},
            {QStringLiteral("Outside a limit"),
             [](const HistoryEntry& e) { return !e.outside_limits.empty(); }},
            {QStringLiteral("Within the limits"),
             [](const HistoryEntry& e) { return e.outside_limits.empty(); }},
            {QStringLiteral("Outside the mask"),
             [](const HistoryEntry& e) { return e.mask && e.mask->failed(); }},
            {QStringLiteral("Within the mask"),
             [](const HistoryEntry& e) { return e.mask && e.mask->tested() && !e.mask->failed(); }},
            {QStringLiteral("Triggered"),
             [](const HistoryEntry& e) { return e.trigger && e.trigger->point; }},
            {QStringLiteral("Untriggered"),
             [](const HistoryEntry& e) { return e.trigger && !e.trigger->point; }}};
}

HistoryFilter::HistoryFilter(HistoryModel& model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(&model_);
    setSortRole(HistoryModel::kSortRole);
    setDynamicSortFilter(true);
}

void HistoryFilter::set_keeps(std::function<bool(const HistoryEntry&)> keeps) {
    keeps_ = std::move(keeps);
    invalidateFilter();
}

void HistoryFilter::set_text(const QString& text) {
    text_ = text.trimmed();
    invalidateFilter();
}

int HistoryFilter::source_row(int row) const {
    const QModelIndex i = mapToSource(index(row, 0));
    return i.isValid() ? i.row() : -1;
}

int HistoryFilter::view_row(int source_row) const {
    const QModelIndex i = mapFromSource(model_.index(source_row, 0));
    return i.isValid() ? i.row() : -1;
}

bool HistoryFilter::filterAcceptsRow(int source_row, const QModelIndex&) const {
    const HistoryEntry* e = model_.entry(source_row);
    if (!e || (keeps_ && !keeps_(*e)))
        return false;
    if (text_.isEmpty())
        return true;
    // The limits a frame was outside have no column; their row's tooltip names them.
    if (qs(e->outside_limits).contains(text_, Qt::CaseInsensitive) ||
        mask_note(*e).contains(text_, Qt::CaseInsensitive))
        return true;
    for (int c = 0; c < HistoryModel::kColumns; ++c)
        if (model_.data(model_.index(source_row, c), Qt::DisplayRole)
                .toString()
                .contains(text_, Qt::CaseInsensitive))
            return true;
    return false;
}

FrameListWidths frame_list_widths(const QFontMetrics& m) {
    FrameListWidths w;
    w.pad = 3 * m.horizontalAdvance(u' ');
    w.time = m.horizontalAdvance(QStringLiteral("00:00:00.000")) + w.pad;
    w.value = std::max(m.horizontalAdvance(QStringLiteral("-999.9 mV")),
                       m.horizontalAdvance(QStringLiteral("999.9 kHz"))) +
              w.pad;
    return w;
}

PictureView* selected_frame_picture(QWidget* parent, const char* name) {
    auto* picture = new PictureView(QSize(Screen::kWidth, Screen::kHeight), parent);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setAccessibleName(QStringLiteral("The selected frame, as the screen drew it"));
    return picture;
}

QPushButton* frame_action(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setEnabled(false);
    return b;
}

HistoryWindow::HistoryWindow(HistoryModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), filter_(new HistoryFilter(model, this)) {
    setObjectName(QStringLiteral("history"));
    setWindowTitle(QStringLiteral("History"));

    // Above the list, in the order Tab takes them.
    show_choice = new QComboBox(this);
    show_choice->setObjectName(QStringLiteral("history_show"));
    // As wide as the list needs, not as its longest choice: the window is wide enough already.
    show_choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    show_choice->setMinimumContentsLength(10);
    auto* show_label = new QLabel(QStringLiteral("S&how:"), this);
    show_label->setBuddy(show_choice);
    find_text = new QLineEdit(this);
    find_text->setObjectName(QStringLiteral("history_find"));
    find_text->setPlaceholderText(QStringLiteral("text in any column"));
    find_text->setClearButtonEnabled(true);
    find_text->setMinimumWidth(
        find_text->fontMetrics().horizontalAdvance(QStringLiteral("0000.000 mV")));
    find_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* find_label = new QLabel(QStringLiteral("&Find:"), this);
    find_label->setBuddy(find_text);
    follow_newest = new QCheckBox(QStringLiteral("F&ollow newest"), this);
    follow_newest->setObjectName(QStringLiteral("history_follow"));
    follow_newest->setToolTip(
        QStringLiteral("Select each new frame as it comes; unchecked, new frames come in above "
                       "without moving the list or the selection"));
    for (HistoryChoice& c : standard_history_choices())
        add_choice(std::move(c));

    auto* list = new HistoryList(this);
    list_ = list;
    list_->setObjectName(QStringLiteral("history_list"));
    list_->setModel(filter_);
    // Tab leaves the list for the buttons; the arrows move within it.
    list_->setTabKeyNavigation(false);
    // The place of what is shown is kept to the pixel while rows come in above it.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSortingEnabled(true);
    list_->sortByColumn(HistoryModel::Arrived, Qt::DescendingOrder);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setAlternatingRowColors(true);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics m = list_->fontMetrics();
    const auto [pad, time_width, value_width] = frame_list_widths(m);
    list_->horizontalHeader()->resizeSection(HistoryModel::Arrived, time_width);
    for (int c = HistoryModel::Ch1Vpp; c <= HistoryModel::Ch2Freq; ++c)
        list_->horizontalHeader()->resizeSection(c, value_width);
    const int stop_width = m.horizontalAdvance(QStringLiteral("CH1.vpp>2.500")) + pad;
    list_->setMinimumWidth(time_width + 4 * value_width + stop_width +
                           list_->verticalScrollBar()->sizeHint().width() +
                           2 * list_->frameWidth());
    list_->setAccessibleName(QStringLiteral("Kept frames, newest first"));

    screen_ = selected_frame_picture(this, "history_screen");
    const auto button = [this](const char* name, const char* caption) {
        return frame_action(this, name, caption);
    };
    save_waveform = button("save_waveform", "Save as waveform file...");
    export_samples = button("export_samples", "Export samples...");
    save_picture = button("save_picture", "Save picture...");
    copy_picture = button("copy_picture", "Copy picture");
    show_in_main = button("show_in_main", "Show in main window");
    export_measurements = button("export_measurements", "Export measurements...");
    open_log = button("open_log", "Open log...");
    open_log->setEnabled(true);
    open_log->setToolTip(QStringLiteral("Browse every frame of a frame log (Log to file...), "
                                        "not only those kept here"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {save_waveform, export_samples, save_picture, copy_picture})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(screen_);
    right->addLayout(buttons);
    auto* main_row = new QHBoxLayout;
    main_row->addWidget(show_in_main);
    main_row->addStretch();
    main_row->addWidget(export_measurements);
    auto* log_row = new QHBoxLayout;
    log_row->addStretch();
    log_row->addWidget(open_log);
    right->addLayout(main_row);
    right->addLayout(log_row);
    right->addStretch();
    // Two rows, so that the list's side can be narrowed to fit a small screen (1280 px at a
    // display scale of 1.5) with the picture and its buttons still on it.
    auto* filters = new QHBoxLayout;
    filters->addWidget(show_label);
    filters->addWidget(show_choice, 1);
    auto* finding = new QHBoxLayout;
    finding->addWidget(find_label);
    finding->addWidget(find_text, 1);
    finding->addWidget(follow_newest);
    auto* left = new QVBoxLayout;
    left->addLayout(filters);
    left->addLayout(finding);
    left->addWidget(list_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    row_menu = new QMenu(this);
    for (QPushButton* b : {show_in_main, save_waveform, export_samples, save_picture, copy_picture,
                           export_measurements}) {
        if (b == export_measurements)
            row_menu->addSeparator();
        QAction* a = row_menu->addAction(b->text());
        connect(a, &QAction::triggered, b, &QPushButton::click);
    }
    exec_menu = [](QMenu& menu, QPoint at) { menu.exec(at); };
    list->open_menu = [this](QPoint at) {
        const QList<QAction*> actions = row_menu->actions();
        std::size_t i = 0;
        for (QPushButton* b : {show_in_main, save_waveform, export_samples, save_picture,
                               copy_picture, export_measurements}) {
            if (actions[static_cast<qsizetype>(i)]->isSeparator())
                ++i;
            actions[static_cast<qsizetype>(i++)]->setEnabled(b->isEnabled());
        }
        exec_menu(*row_menu, at);
    };
    // Return (or a double click) on a row puts it on the main window.
    connect(list_, &QAbstractItemView::activated, show_in_main, &QPushButton::click);

    connect(show_choice, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && static_cast<std::size_t>(i) < choices_.size())
            filter_->set_keeps(choices_[static_cast<std::size_t>(i)].keeps);
        list_->scrollTo(list_->currentIndex());
    });
    connect(find_text, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_->set_text(text);
        list_->scrollTo(list_->currentIndex());
    });
    connect(follow_newest, &QCheckBox::toggled, this, [this] { follow(); });
    // Rows that come or go, and a sort of live rows, leave the list where the reader has it.
    connect(filter_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { keep_place(); });
    connect(filter_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { keep_place(); });
    connect(filter_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { keep_place(); });
    connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] {
        restore_place();
        follow();
    });
    connect(filter_, &QAbstractItemModel::rowsRemoved, this, [this] { restore_place(); });
    connect(filter_, &QAbstractItemModel::layoutChanged, this, [this] { restore_place(); });
    // A sort the reader asks for brings the selected row into view instead.
    connect(list_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { list_->scrollTo(list_->currentIndex()); });

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selection_changed(); });
    // A row that goes with the oldest frames may take the selection with it.
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { selection_changed(); });
    const auto any_kept = [this] { export_measurements->setEnabled(model_.rowCount() > 0); };
    connect(&model_, &QAbstractItemModel::rowsInserted, this, any_kept);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, any_kept);
    connect(&model_, &QAbstractItemModel::modelReset, this, any_kept);
    any_kept();
    connect(export_measurements, &QPushButton::clicked, this,
            [this] { export_measurements_triggered(); });
    connect(open_log, &QPushButton::clicked, this, [this] {
        if (open_log_file)
            open_log_file();
    });
    connect(save_waveform, &QPushButton::clicked, this, [this] { save_waveform_triggered(); });
    connect(export_samples, &QPushButton::clicked, this, [this] { export_samples_triggered(); });
    connect(save_picture, &QPushButton::clicked, this, [this] { save_picture_triggered(); });
    connect(copy_picture, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setImage(screen_->image()); });
    connect(show_in_main, &QPushButton::clicked, this, [this] {
        if (const HistoryEntry* e = selected(); e && show_in_main_window)
            show_in_main_window(*e);
    });
    list_->setFocus();
}

void HistoryWindow::select_row(int row) {
    const int at = filter_->view_row(row);
    if (at < 0)
        return;
    list_->setCurrentIndex(filter_->index(at, 0));
}

// The selected row, not the current one: a right click moves the current index alone.
int HistoryWindow::selected_row() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : filter_->source_row(rows.first().row());
}

void HistoryWindow::add_choice(HistoryChoice choice) {
    show_choice->addItem(choice.name);
    choices_.push_back(std::move(choice));
}

void HistoryWindow::keep_place() {
    place_.reset();
    if (follow_newest->isChecked())
        return;
    // The selected row where it is on view, as the reader's eye is on it; else the top one.
    // New rows can sort in between the two, so only one of them can stay.
    QModelIndex anchor = list_->currentIndex();
    if (!anchor.isValid() || !list_->selectionModel()->isSelected(anchor) ||
        !list_->viewport()->rect().intersects(list_->visualRect(anchor)))
        anchor = list_->indexAt(QPoint(0, 0));
    if (anchor.isValid())
        place_.emplace(anchor.data(HistoryModel::kNumberRole).toULongLong(),
                       list_->visualRect(anchor).top());
}

void HistoryWindow::restore_place() {
    if (!place_)
        return;
    const auto [number, from_top] = *place_;
    place_.reset();
    const int row = filter_->view_row(model_.row_of(number));
    if (row < 0)
        return;
    // The view lays its rows out later by itself; the scroll range must know them now.
    list_->doItemsLayout();
    QScrollBar* bar = list_->verticalScrollBar();
    bar->setValue(bar->value() + list_->visualRect(filter_->index(row, 0)).top() - from_top);
}

void HistoryWindow::follow() {
    if (!follow_newest->isChecked() || model_.rowCount() == 0)
        return;
    select_row(0);
    const int row = filter_->view_row(0);
    list_->doItemsLayout();
    if (row >= 0)
        list_->scrollTo(filter_->index(row, 0));
}

const HistoryEntry* HistoryWindow::selected() const {
    return model_.entry(selected_row());
}

const QImage& HistoryWindow::image() const {
    return screen_->image();
}

void HistoryWindow::selection_changed() {
    const HistoryEntry* e = selected();
    for (QPushButton* b : {save_waveform, export_samples, save_picture, copy_picture, show_in_main})
        b->setEnabled(e != nullptr);
    if (!e) {
        shown_.reset();
        screen_->pixels().fill(Qt::black);
        screen_->update();
        return;
    }
    if (shown_ == e->number)
        return;
    shown_ = e->number;
    // As it was shown: aligned again with the trigger it was shown with.
    const WaveformSnapshot snapshot = e->snapshot();
    screen_->pixels() =
        waveform_picture(snapshot, kStartupSelection,
                         e->trigger ? std::optional(e->trigger->settings) : std::nullopt);
    // With the band it was held to and where it left it, as the screen showed them.
    if (e->mask && e->mask->tested())
        draw_mask(screen_->pixels(), e->mask->mask->mask, waveform_screen(snapshot).traces,
                  e->reply().counts(), e->mask->shift, e->mask->test);
    screen_->update();
}

std::optional<QString> HistoryWindow::ask(SaveRequest request) {
    const HistoryEntry* e = selected();
    if (!e)
        return std::nullopt;
    request.proposed = QFileInfo(qs(recording_file_name(e->arrival_ms))).completeBaseName() + u'.' +
                       request.suffix;
    const std::optional<QString> path = choose_save(this, request);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

void HistoryWindow::save(const QString& title, const QString& path, const std::string& bytes,
                         const std::string& why_none) {
    const std::string why = why_none.empty() ? write_file_replacing(path, bytes) : why_none;
    if (!why.empty() && show_message)
        show_message(title, QStringLiteral("Could not save %1: %2")
                                .arg(QFileInfo(path).absoluteFilePath(), qs(why)));
}

// Each action writes what was selected when it was chosen: frames that arrive while its dialog is
// open can push that entry out of the history, or the selection onto another one.
void HistoryWindow::save_waveform_triggered() {
    const HistoryEntry* e = selected();
    if (!e)
        return;
    const std::string bytes = waveform_file_text(e->snapshot());
    const QString title = QStringLiteral("Save as waveform file");
    const std::optional<QString> path =
        ask({title, QStringLiteral("Waveform file (*.txt)"), QStringLiteral("txt"), {}});
    if (path)
        save(title, *path, bytes);
}

void HistoryWindow::export_samples_triggered() {
    const HistoryEntry* e = selected();
    if (!e)
        return;
    const PanelSettings& p = e->panel();
    const FrameSamples f = e->samples();
    const std::string source =
        "the frame kept in the history that arrived at " + measurement_time_text(e->arrival_ms);
    const std::optional<MathOp> math = math_shown ? math_shown() : std::nullopt;
    const SaveRequest request = export_samples_request({});
    const std::optional<QString> path = ask(request);
    if (!path)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ExportHeader header{source, now.toString(Qt::ISODate).toStdString(), p.Ch1_vdiv_str,
                              p.Ch2_vdiv_str, p.Tbase_str};
    const SampleFile file =
        sample_file(path->toStdString(), f, header, now.toSecsSinceEpoch(), math);
    save(request.title, *path, file.bytes, file.why);
}

void HistoryWindow::save_picture_triggered() {
    if (!selected())
        return;
    const QImage picture = screen_->image().copy();
    const QString title = QStringLiteral("Save picture");
    const std::optional<QString> path =
        ask({title, QStringLiteral("PNG image (*.png)"), QStringLiteral("png"), {}});
    if (path)
        save(title, *path, png_bytes(picture));
}

void HistoryWindow::export_measurements_triggered() {
    const FrameHistory& history = model_.history();
    if (history.empty())
        return;
    const QString title = QStringLiteral("Export measurements");
    const QString newest =
        QFileInfo(qs(recording_file_name(history.newest(0).arrival_ms))).completeBaseName();
    // Oldest first, as a table over time reads; the frames kept when it was chosen.
    std::vector<MeasurementRow> rows;
    rows.reserve(history.size());
    for (std::size_t age = history.size(); age-- > 0;) {
        const HistoryEntry& e = history.newest(age);
        rows.push_back({measurement_time_text(e.arrival_ms), e.ch1(), e.ch2()});
    }
    const std::string csv = measurement_table_csv("time", rows);
    const std::optional<QString> path =
        choose_save(this, {title, QStringLiteral("CSV file (*.csv)"), QStringLiteral("csv"),
                           newest + QStringLiteral("-measurements.csv")});
    if (!path || path->isEmpty())
        return;
    save(title, *path, csv);
}

} // namespace orvane
