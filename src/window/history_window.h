#pragma once
// The History window: the kept frames newest first, each drawn on the window's own screen when
// selected, with what can be done with one of them. Browsing touches neither the main window
// nor the acquisition; only Show in main window does, as a Load would.

#include "core/frame/frame_history.h"
#include "core/overlays/math_trace.h"
#include "platform/save_dialog.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontMetrics;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace orvane {

class PictureView;

// The history as rows, newest first; it owns the frames, so that the rows and the frames change
// together, as a view needs to be told.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Arrived, Ch1Vpp, Ch1Freq, Ch2Vpp, Ch2Freq, StoppedBy, Trigger, kColumns };
    // What a column sorts by: the arrival, the figure itself (a missing frequency below every
    // other), the stop condition's text.
    static constexpr int kSortRole = Qt::UserRole;
    // The entry's number, which stays with it while rows come and go.
    static constexpr int kNumberRole = Qt::UserRole + 1;

    explicit HistoryModel(std::size_t frames, QObject* parent = nullptr);

    void add(HistoryEntry entry);
    const FrameHistory& history() const { return history_; }
    // The entry a row shows; null for a row that is not there.
    const HistoryEntry* entry(int row) const;
    // The row of the entry of `number`, or -1 once it is gone.
    int row_of(uint64_t number) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    FrameHistory history_;
};

// One choice of "Show": the rows it keeps. Other kinds of frames (by trigger, by limits) come
// in as further choices without the window knowing them.
struct HistoryChoice {
    QString name;
    std::function<bool(const HistoryEntry&)> keeps;
};
// All frames, those a stop condition held, those it did not.
std::vector<HistoryChoice> standard_history_choices();

// The rows on view: those of the chosen kind that hold the text (in any column, any case),
// sorted as the header says.
class HistoryFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit HistoryFilter(HistoryModel& model, QObject* parent = nullptr);
    void set_keeps(std::function<bool(const HistoryEntry&)> keeps);
    void set_text(const QString& text);
    // The source row of a view row and back; -1 for one that is not there.
    int source_row(int row) const;
    int view_row(int source_row) const;

  protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

  private:
    HistoryModel& model_;
    std::function<bool(const HistoryEntry&)> keeps_;
    QString text_;
};

// "19:39:00.123" in local time, as the list shows it; the date too for a tooltip.
QString arrival_text(int64_t utc_ms);
QString arrival_date_text(int64_t utc_ms);
// "2026-12-24T19:39:00.123Z": the time column of the measurement table.
std::string measurement_time_text(int64_t utc_ms);

// What the History and a log's History share. The widths of the arrival column and of the four
// value columns in the list's font, each with `pad` to spare, so that no figure is cut:
struct FrameListWidths {
    int pad = 0, time = 0, value = 0;
};
FrameListWidths frame_list_widths(const QFontMetrics& m);
// The picture of the selected frame, as the screen drew it.
PictureView* selected_frame_picture(QWidget* parent, const char* name);
// A button that acts on the selected frame: off until a frame is selected, and never the
// window's default, so that Return in the list does not press it.
QPushButton* frame_action(QWidget* parent, const char* name, const char* caption);

class HistoryWindow : public QWidget {
    Q_OBJECT
  public:
    HistoryWindow(HistoryModel& model, QWidget* parent);

    // Selects the entry `age` frames back from the newest (0 the newest); nothing when empty or
    // when that entry is not on view. Rows are the model's, whatever the sort and the filter.
    void select_row(int row);
    int selected_row() const;
    HistoryFilter& filter() { return *filter_; }
    // "Show": the kinds of frames to list; the first is chosen at the start.
    void add_choice(HistoryChoice choice);
    QComboBox* show_choice = nullptr;
    QLineEdit* find_text = nullptr;
    // Checked: each new frame is selected and scrolled to. Unchecked (at the start) new rows
    // come in without moving the selection or what the list shows.
    QCheckBox* follow_newest = nullptr;
    // The same actions as the buttons, on a row's right click or the Menu key.
    QMenu* row_menu = nullptr;
    // Tests replace this: the menu is not shown.
    std::function<void(QMenu&, QPoint)> exec_menu;
    const HistoryEntry* selected() const;
    // What the window's screen shows: the selected frame, or black before one is chosen.
    const QImage& image() const;

    QTableView* list() const { return list_; }
    QPushButton* save_waveform = nullptr;
    QPushButton* export_samples = nullptr;
    QPushButton* save_picture = nullptr;
    QPushButton* copy_picture = nullptr;
    QPushButton* show_in_main = nullptr;
    // Every kept frame's measurements as one table, oldest first; needs no selection.
    QPushButton* export_measurements = nullptr;
    // A frame log, every frame of it, in a window of its own.
    QPushButton* open_log = nullptr;

    // Tests replace these: no dialog comes up.
    SaveChooser choose_save = choose_save_path;
    // Told when a file could not be written.
    std::function<void(const QString& title, const QString& text)> show_message;
    // Puts the entry on the main window, as loading it from a file would.
    std::function<void(const HistoryEntry&)> show_in_main_window;
    // The math trace the main window draws, if any: Export samples carries its column, as the
    // screen's own export does.
    std::function<std::optional<MathOp>()> math_shown;
    // Asks for a log and opens it; the button is there only once this is set.
    std::function<void()> open_log_file;

  private:
    void selection_changed();
    void keep_place();
    void restore_place();
    void follow();
    void save_waveform_triggered();
    void export_samples_triggered();
    void save_picture_triggered();
    void export_measurements_triggered();
    void save(const QString& title, const QString& path, const std::string& bytes,
              const std::string& why_none = {});
    // The save dialog for the selected entry, its name proposed after the entry's arrival.
    std::optional<QString> ask(SaveRequest request);

    HistoryModel& model_;
    HistoryFilter* filter_ = nullptr;
    std::vector<HistoryChoice> choices_;
    QTableView* list_ = nullptr;
    // What the list showed at its top before rows came or went: that entry and how far from
    // the top of the view, in pixels.
    std::optional<std::pair<uint64_t, int>> place_;
    PictureView* screen_ = nullptr;
    // The entry on the screen, by number, so that a new frame arriving does not change it.
    std::optional<uint64_t> shown_;
};

} // namespace orvane
