#pragma once
// A frame log opened in a window of its own from the History: every frame the file holds, not
// only those kept in memory, in the History's columns. The rows are read from the file a page
// at a time as they come into view, so a day of frames opens at once; the order and the kind of
// frames shown are asked of the file. The file is only read, also while a run still writes it.

#include "core/files/frame_log.h"
#include "core/frame/frame_history.h"
#include "platform/save_dialog.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace orvane {

class PictureView;

class LogModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The History's columns that a log holds.
    enum Column { Arrived, Ch1Vpp, Ch1Freq, Ch2Vpp, Ch2Freq, Whole, kColumns };
    static constexpr int kRowsPerPage = 256;

    // Newest first, every frame. Null with `why` set when the file is no log this program
    // reads, or its frames cannot be listed.
    static std::unique_ptr<LogModel> open(const QString& path, std::string& why);

    // Reads the list again in the same order, for a log still being written.
    std::string reload();
    void set_kind(LogKind kind);
    // The frame of a row with its settings and text, for the picture and the files made of it.
    std::optional<LogRow> frame(int row, std::string& why);
    // The row of the frame of `id`, or -1.
    int row_of(int64_t id) const;
    const QString& path() const { return path_; }
    // The last failure to read a page (shown as empty rows), or empty.
    const std::string& problem() const { return problem_; }
    // Pages read from the file since the list was last read: the test that it reads lazily.
    int pages_read() const { return pages_read_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

  signals:
    void problem_changed();

  private:
    LogModel() = default;
    std::string list();
    const LogRow* row_at(int row) const;

    QString path_;
    std::unique_ptr<FrameLogReader> reader_;
    std::vector<int64_t> ids_;
    LogOrder order_ = LogOrder::Arrival;
    bool descending_ = true;
    LogKind kind_ = LogKind::All;
    // Pages most recently used first, a few hundred rows each; the oldest go beyond a bound.
    mutable std::list<int> page_order_;
    mutable std::unordered_map<int, std::vector<std::optional<LogRow>>> pages_;
    mutable std::string problem_;
    mutable int pages_read_ = 0;
};

// "day.sqlite: 86,400 frames, 2027-01-01 00:00:00 to 2027-01-01 23:59:59" and the like.
QString log_summary_text(const QString& file, std::size_t frames);

class LogWindow : public QWidget {
    Q_OBJECT
  public:
    LogWindow(std::unique_ptr<LogModel> model, QWidget* parent);
    ~LogWindow() override;

    LogModel& model() { return *model_; }
    QTableView* list() const { return list_; }
    QComboBox* show_choice = nullptr;
    QPushButton* reload = nullptr;
    QLabel* summary = nullptr;
    QLabel* problem = nullptr;
    QPushButton* save_waveform = nullptr;
    QPushButton* save_picture = nullptr;
    QPushButton* copy_picture = nullptr;
    QPushButton* show_in_main = nullptr;

    void select_row(int row);
    // The selected frame, read with its text; nothing without a selection.
    const std::optional<LogRow>& selected() const { return shown_; }
    const QImage& image() const;

    // Tests replace these.
    SaveChooser choose_save = choose_save_path;
    std::function<void(const QString& title, const QString& text)> show_message;
    // Puts the frame on the main window, as loading it from a file would.
    std::function<void(const HistoryEntry&)> show_in_main_window;

  private:
    void selection_changed();
    void show_summary();
    void save(const QString& title, const QString& filter, const QString& suffix,
              const std::string& bytes);

    std::unique_ptr<LogModel> model_;
    QTableView* list_ = nullptr;
    PictureView* screen_ = nullptr;
    std::optional<LogRow> shown_;
};

} // namespace orvane
