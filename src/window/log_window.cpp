#include "window/log_window.h"

#include "core/files/frame_recording.h"
#include "drawing/waveform_screen.h"
#include "platform/screen.h"
#include "platform/text_file.h"
#include "window/analysis_windows.h"
#include "window/history_window.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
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

// Enough pages for several screens of rows either way of the one in view.
constexpr std::size_t kPagesKept = 64;

} // namespace

std::unique_ptr<LogModel> LogModel::open(const QString& path, std::string& why) {
    std::unique_ptr<FrameLogReader> reader = FrameLogReader::open(path, why);
    if (!reader)
        return nullptr;
    std::unique_ptr<LogModel> model(new LogModel);
    model->path_ = path;
    model->reader_ = std::move(reader);
    // A file that passes for a log but holds no frames table, or not its columns, is told now
    // rather than as a list of empty rows.
    if (why = model->list(); !why.empty())
        return nullptr;
    if (!model->ids_.empty() && !model->reader_->row(model->ids_.front(), false, why))
        return nullptr;
    return model;
}

std::string LogModel::list() {
    std::string why;
    std::vector<int64_t> ids = reader_->ids(order_, descending_, kind_, why);
    if (!why.empty())
        return why;
    ids_ = std::move(ids);
    pages_.clear();
    page_order_.clear();
    pages_read_ = 0;
    return {};
}

std::string LogModel::reload() {
    beginResetModel();
    const std::string why = list();
    endResetModel();
    return why;
}

void LogModel::set_kind(LogKind kind) {
    kind_ = kind;
    reload();
}

void LogModel::sort(int column, Qt::SortOrder order) {
    static constexpr LogOrder kBy[kColumns] = {LogOrder::Arrival, LogOrder::Ch1Vpp,
                                               LogOrder::Ch1Freq, LogOrder::Ch2Vpp,
                                               LogOrder::Ch2Freq, LogOrder::Arrival};
    if (column < 0 || column >= kColumns)
        return;
    order_ = kBy[column];
    descending_ = order == Qt::DescendingOrder;
    layoutAboutToBeChanged();
    const std::string why = list();
    layoutChanged();
    if (!why.empty() && why != problem_) {
        problem_ = why;
        emit problem_changed();
    }
}

const LogRow* LogModel::row_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= ids_.size())
        return nullptr;
    const int page = row / kRowsPerPage;
    auto found = pages_.find(page);
    if (found == pages_.end()) {
        std::vector<std::optional<LogRow>> rows;
        const std::size_t first = static_cast<std::size_t>(page) * kRowsPerPage;
        const std::size_t end = std::min(ids_.size(), first + kRowsPerPage);
        rows.reserve(end - first);
        std::string failed;
        for (std::size_t i = first; i < end; ++i) {
            std::string why;
            rows.push_back(reader_->row(ids_[i], false, why));
            if (!why.empty() && failed.empty())
                failed = why;
        }
        ++pages_read_;
        if (!failed.empty() && failed != problem_) {
            problem_ = failed;
            // Told after the view has its data: a slot may ask for more.
            auto* self = const_cast<LogModel*>(this);
            QMetaObject::invokeMethod(
                self, [self] { emit self->problem_changed(); }, Qt::QueuedConnection);
        }
        found = pages_.emplace(page, std::move(rows)).first;
        page_order_.push_front(page);
        while (page_order_.size() > kPagesKept) {
            pages_.erase(page_order_.back());
            page_order_.pop_back();
        }
    } else if (page_order_.front() != page) {
        page_order_.remove(page);
        page_order_.push_front(page);
    }
    const std::optional<LogRow>& r =
        found->second[static_cast<std::size_t>(row - page * kRowsPerPage)];
    return r ? &*r : nullptr;
}

int LogModel::row_of(int64_t id) const {
    const auto at = std::find(ids_.begin(), ids_.end(), id);
    return at == ids_.end() ? -1 : static_cast<int>(at - ids_.begin());
}

std::optional<LogRow> LogModel::frame(int row, std::string& why) {
    if (row < 0 || static_cast<std::size_t>(row) >= ids_.size()) {
        why = "no such row";
        return std::nullopt;
    }
    return reader_->row(ids_[static_cast<std::size_t>(row)], true, why);
}

int LogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int LogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == Arrived || index.column() == Whole
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    const LogRow* r = row_at(index.row());
    if (!r)
        return {};
    if (role == Qt::ToolTipRole)
        return arrival_date_text(r->arrival_ms);
    switch (index.column()) {
    case Arrived:
        return arrival_text(r->arrival_ms);
    case Ch1Vpp:
        return qs(volts_text(r->ch1.peak_to_peak));
    case Ch1Freq:
        return qs(hertz_text(r->ch1.frequency));
    case Ch2Vpp:
        return qs(volts_text(r->ch2.peak_to_peak));
    case Ch2Freq:
        return qs(hertz_text(r->ch2.frequency));
    case Whole:
        return r->whole ? QString() : QStringLiteral("cut short");
    default:
        return {};
    }
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kHeads[kColumns] = {"Arrived", "CH1 Vpp",  "CH1 freq",
                                                 "CH2 Vpp", "CH2 freq", "Reply"};
    return section >= 0 && section < kColumns ? QString::fromLatin1(kHeads[section]) : QVariant();
}

QString log_summary_text(const QString& file, std::size_t frames) {
    return QStringLiteral("%1: %2 %3")
        .arg(QFileInfo(file).fileName())
        .arg(frames)
        .arg(frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
}

LogWindow::LogWindow(std::unique_ptr<LogModel> model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(std::move(model)) {
    setObjectName(QStringLiteral("history_log"));
    setWindowTitle(QStringLiteral("History: %1").arg(QFileInfo(model_->path()).fileName()));
    setAttribute(Qt::WA_DeleteOnClose);

    show_choice = new QComboBox(this);
    show_choice->setObjectName(QStringLiteral("log_show"));
    show_choice->addItems({QStringLiteral("All frames"), QStringLiteral("Whole frames"),
                           QStringLiteral("Cut short")});
    auto* show_label = new QLabel(QStringLiteral("S&how:"), this);
    show_label->setBuddy(show_choice);
    reload = new QPushButton(QStringLiteral("&Reload"), this);
    reload->setObjectName(QStringLiteral("log_reload"));
    reload->setToolTip(QStringLiteral("Read the log again, with the frames added since"));
    reload->setAutoDefault(false);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("log_summary"));
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("log_problem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c00000"));
    problem->hide();

    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("log_list"));
    list_->setModel(model_.get());
    list_->setTabKeyNavigation(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setAlternatingRowColors(true);
    list_->verticalHeader()->hide();
    // Every row as high as the next: the view needs no row's data to lay out the rest.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics m = list_->fontMetrics();
    const auto [pad, time_width, value_width] = frame_list_widths(m);
    list_->horizontalHeader()->resizeSection(LogModel::Arrived, time_width);
    for (int c = LogModel::Ch1Vpp; c <= LogModel::Ch2Freq; ++c)
        list_->horizontalHeader()->resizeSection(c, value_width);
    // The last column stretches, but never below its heading's or its text's width.
    const int reply_width = std::max(m.horizontalAdvance(QStringLiteral("cut short")),
                                     m.horizontalAdvance(QStringLiteral("Reply"))) +
                            2 * pad;
    list_->horizontalHeader()->setMinimumSectionSize(std::min(value_width, reply_width));
    list_->horizontalHeader()->resizeSection(LogModel::Whole, reply_width);
    list_->setMinimumWidth(time_width + 4 * value_width + reply_width +
                           list_->verticalScrollBar()->sizeHint().width() +
                           2 * list_->frameWidth());
    list_->setSortingEnabled(true);
    list_->horizontalHeader()->setSortIndicator(LogModel::Arrived, Qt::DescendingOrder);
    list_->setAccessibleName(QStringLiteral("Logged frames"));

    screen_ = selected_frame_picture(this, "log_screen");
    const auto button = [this](const char* name, const char* caption) {
        return frame_action(this, name, caption);
    };
    save_waveform = button("log_save_waveform", "Save as waveform file...");
    save_picture = button("log_save_picture", "Save picture...");
    copy_picture = button("log_copy_picture", "Copy picture");
    show_in_main = button("log_show_in_main", "Show in main window");

    auto* top = new QHBoxLayout;
    top->addWidget(show_label);
    top->addWidget(show_choice, 1);
    top->addWidget(reload);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(summary);
    left->addWidget(list_, 1);
    left->addWidget(problem);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {save_waveform, save_picture, copy_picture})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* main_row = new QHBoxLayout;
    main_row->addWidget(show_in_main);
    main_row->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(screen_);
    right->addLayout(buttons);
    right->addLayout(main_row);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    connect(show_choice, &QComboBox::currentIndexChanged, this, [this](int i) {
        model_->set_kind(i == 1 ? LogKind::Whole : i == 2 ? LogKind::CutShort : LogKind::All);
        show_summary();
    });
    connect(reload, &QPushButton::clicked, this, [this] {
        // The same frame stays selected if it is still there.
        const std::optional<int64_t> id =
            shown_ ? std::optional<int64_t>(shown_->id) : std::nullopt;
        if (const std::string why = model_->reload(); !why.empty()) {
            problem->setText(QStringLiteral("Could not read the log: %1").arg(qs(why)));
            problem->show();
        }
        show_summary();
        if (id)
            select_row(model_->row_of(*id));
    });
    connect(model_.get(), &LogModel::problem_changed, this, [this] {
        problem->setText(
            QStringLiteral("Could not read all of the log: %1").arg(qs(model_->problem())));
        problem->setVisible(!model_->problem().empty());
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selection_changed(); });
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] { selection_changed(); });
    connect(list_, &QAbstractItemView::activated, show_in_main, &QPushButton::click);
    connect(show_in_main, &QPushButton::clicked, this, [this] {
        if (!shown_ || !shown_->snapshot || !show_in_main_window)
            return;
        HistoryEntry e;
        e.arrival_ms = shown_->arrival_ms;
        e.set_snapshot(*shown_->snapshot);
        show_in_main_window(e);
    });
    connect(copy_picture, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setImage(screen_->image()); });
    connect(save_picture, &QPushButton::clicked, this, [this] {
        save(QStringLiteral("Save picture"), QStringLiteral("PNG image (*.png)"),
             QStringLiteral("png"), png_bytes(screen_->image().copy()));
    });
    connect(save_waveform, &QPushButton::clicked, this, [this] {
        if (shown_ && shown_->snapshot)
            save(QStringLiteral("Save as waveform file"), QStringLiteral("Waveform file (*.txt)"),
                 QStringLiteral("txt"), waveform_file_text(*shown_->snapshot));
    });
    show_summary();
    list_->setFocus();
}

LogWindow::~LogWindow() = default;

void LogWindow::show_summary() {
    summary->setText(
        log_summary_text(model_->path(), static_cast<std::size_t>(model_->rowCount())));
}

void LogWindow::select_row(int row) {
    if (row >= 0 && row < model_->rowCount())
        list_->setCurrentIndex(model_->index(row, 0));
}

const QImage& LogWindow::image() const {
    return screen_->image();
}

void LogWindow::selection_changed() {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    shown_.reset();
    if (!rows.isEmpty()) {
        std::string why;
        shown_ = model_->frame(rows.first().row(), why);
        if (!shown_) {
            problem->setText(QStringLiteral("Could not read that frame: %1").arg(qs(why)));
            problem->show();
        }
    }
    for (QPushButton* b : {save_waveform, save_picture, copy_picture, show_in_main})
        b->setEnabled(shown_.has_value());
    if (!shown_) {
        screen_->pixels().fill(Qt::black);
    } else {
        screen_->pixels() = waveform_picture(*shown_->snapshot, kStartupSelection, std::nullopt);
    }
    screen_->update();
}

void LogWindow::save(const QString& title, const QString& filter, const QString& suffix,
                     const std::string& bytes) {
    if (!shown_)
        return;
    const QString proposed =
        QFileInfo(qs(recording_file_name(shown_->arrival_ms))).completeBaseName() + u'.' + suffix;
    const std::optional<QString> path = choose_save(this, {title, filter, suffix, proposed});
    if (!path || path->isEmpty())
        return;
    if (const std::string why = write_file_replacing(*path, bytes); !why.empty() && show_message)
        show_message(title, QStringLiteral("Could not save %1: %2")
                                .arg(QFileInfo(*path).absoluteFilePath(), qs(why)));
}

} // namespace orvane
