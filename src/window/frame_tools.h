#pragma once
// What the user does with the shown frame beyond looking at it: the screen's context menu, the
// picture and the samples saved or copied, and the measurement, spectrum and XY windows that
// follow every new frame.

#include "core/analysis/frame_mask.h"
#include "core/analysis/frame_watch.h"
#include "core/frame/frame.h"
#include "core/frame/trigger.h"
#include "core/overlays/math_trace.h"
#include "core/panel/panel_settings.h"
#include "core/panel/screen_traces.h"
#include "platform/save_dialog.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QImage;
class QMenu;
class QScrollArea;
class QSettings;
class QWidget;

namespace orvane {

class AnalysisWindow;
class DisplayMenu;
class HelpWindow;
class KeptFrames;
class LimitsDialog;
class MaskDialog;
class MeasurementsWindow;
class Orvane;
class SpectrumWindow;
class TrendWindow;
class TriggerDialog;
class XyWindow;

class FrameTools : public QObject {
    Q_OBJECT
  public:
    explicit FrameTools(Orvane& window);
    ~FrameTools() override;

    // After every frame drawn (a cycle, a single sweep, a load): it is kept, and the open
    // windows follow it. Without one, the shown frame again.
    void frame_shown(const Frame& frame);
    void frame_shown();

    // The screen's context menu, in this order.
    QMenu& menu() { return *menu_; }
    QAction* copy_picture = nullptr;
    QAction* save_picture = nullptr;
    QAction* export_samples = nullptr;
    // Checked while their window is open; each has its key on the main window.
    QAction* measurements = nullptr; // Ctrl+M
    QAction* spectrum = nullptr;     // Ctrl+F
    QAction* xy = nullptr;           // Ctrl+X
    // One measurement against time over the kept frames and those that come.
    QAction* trend = nullptr;
    QAction* help = nullptr; // F1
    QAction* about = nullptr;
    // The history, the recording and the stop conditions, with their menu entries after XY.
    KeptFrames* kept_frames = nullptr;
    // The reference, math, averaging and persistence, in a submenu after those.
    DisplayMenu* display = nullptr;
    // The trigger's dialog, after the Display submenu.
    QAction* trigger = nullptr;
    // Shows it modally and says whether it was accepted; tests replace it with a script.
    std::function<bool(TriggerDialog&)> exec_trigger;
    // At start, without --trigger: the trigger as it was when the program last ended.
    void restore_trigger();
    // As the dialog's OK does: the trigger from now on (none: off), kept for the next start.
    void choose_trigger(const std::optional<TriggerSettings>& settings);
    // The Mask dialog, after Trigger... (also beside Limits... in the Measurements window).
    QAction* mask = nullptr;
    // Tests replace this: no dialog comes up.
    std::function<void(MaskDialog&)> exec_mask;
    // Each frame the trigger aligns is held to it from now on, and the screen shows its band;
    // nothing takes it away. Its counts start again.
    void set_mask(std::optional<MaskChoice> choice);

    void show_menu(QPoint global);
    // Beside the main window on its screen, clear of it and of the other windows beside it where
    // the screen has room (place_tool_window). With `narrowest`, the window gives up width down
    // to that rather than cover the main window, and never stays wider than the screen.
    void place_tool(QWidget* w, int narrowest = 0);
    // Once the main window is up: where it is too big for its screen (a large display scale),
    // its controls are shown in a scroll area, the window made to fit the screen, and the user
    // is told, once for each size and screen, what is cut off and the scale at which it fits.
    // Where it fits, nothing changes. `available` stands in for the screen's free area.
    void fit_to_screen(std::optional<QRect> available = std::nullopt);
    // Null while the main window shows its controls as they were built.
    QScrollArea* main_scroll() const { return main_scroll_; }
    // Tells without waiting for a click: a box that waited would hold the acquisition behind
    // it. Tests replace it.
    std::function<void(const QString& title, const QString& text)> show_notice;
    // The keys that open and close the windows beside the main one (Ctrl+M ... F1), which each
    // of those windows answers too.
    QList<QAction*> window_keys() const;

    // Where the analysis windows were and which were open, for the next start.
    QString places_path;
    // At start: opens again the windows that were open when the program last ended.
    void restore_open_windows();
    // Tells the memory what happened to a window: shown, closed by the user, moved.
    void remember(QWidget* w, bool open);
    void remember_place(QWidget* w);
    // Tests replace these: the menu is not shown and no dialog comes up.
    std::function<void(QMenu&, QPoint)> exec_menu;
    SaveChooser choose_save = choose_save_path;

    // The statistics and the limits of the frames that come, which the Measurements window
    // shows: counted while its statistics are on or limits are set, whether it is open or not.
    const FrameWatch& watch() const { return watch_; }
    // Each frame is held to these from now on; with `stop_at_failure`, acquisition stops (as
    // SS does) at the first frame outside them.
    void set_limits(std::vector<MeasurementLimit> limits, bool stop_at_failure);
    bool stops_at_failure() const { return stop_at_failure_; }
    // Tests replace this: no dialog comes up.
    std::function<void(LimitsDialog&)> exec_limits;

    // Null until first opened.
    MeasurementsWindow* measurements_window() const { return measurements_window_; }
    SpectrumWindow* spectrum_window() const { return spectrum_window_; }
    XyWindow* xy_window() const { return xy_window_; }
    TrendWindow* trend_window() const { return trend_window_; }
    HelpWindow* help_window() const { return help_window_; }

  private:
    // Counts the frame in the statistics and holds it to the limits; what it broke, as written.
    std::string watch_frame(const Frame& frame);
    bool watching() const;
    // On the Measurements window while it is open: after each frame while watching, and at once
    // when the choices `changed`.
    void show_watch(bool changed = false);
    void limits_triggered();
    void mask_triggered(QWidget* over);
    // The mask's counts on the Measurements window, while it is open.
    void show_mask();
    // The open windows show the frame.
    void follow_frame(const Frame& frame);
    void follow_frame();
    // What the CSV header names as the frame's origin.
    std::string frame_source(const Frame& frame) const;
    std::string frame_source() const;
    void copy_picture_triggered();
    void save_picture_triggered();
    void export_samples_triggered();
    // Beside the loaded file, or stamped with the time; `tail` tells a window's files apart.
    QString proposed_name(const Frame& frame, const QString& suffix,
                          const QString& tail = {}) const;
    // The analysis windows' own menus, and the options they keep for the next start.
    void wire_menu(AnalysisWindow* w);
    void wire_menu(MeasurementsWindow* w);
    void wire_menu(SpectrumWindow* w);
    void wire_menu(XyWindow* w);
    void wire_menu(TrendWindow* w);
    // The Trend window, opened on the measurement `choice` when one is given, with the kept
    // frames in it the first time.
    void open_trend(bool open);
    void export_trend_triggered();
    void keep_option(QAction* option, const QString& key, bool on_by_default = false);
    void export_spectrum_triggered();
    // Asks where (the dialog over `parent`) and writes the picture, as it was when the command
    // was chosen, as PNG.
    void save_picture_of(QWidget* parent, const QImage& picture, const QString& tail);
    // Opens (or, unchecked, closes) an analysis window, which is made on first use.
    template <typename W> void toggle(W*& w, QAction* action, bool open);
    // Its remembered place, else place_tool; wholly on the main window's screen.
    void place(QWidget* w);
    void keep_on_screen(QWidget* w) const;
    // The borders and title bar around `w`: its own once the window manager has given them,
    // else the main window's, which the same window manager gave.
    QMargins frame_margins(const QWidget* w) const;
    // `w`'s frame with its top left corner at `at`.
    void move_frame_to(QWidget* w, QPoint at) const;
    // The main window's screen, less its panels.
    QRect available() const;
    QSettings& places();
    void open_help(bool about);
    // Writes through the atomic replace; tells the user when that fails, or when there is
    // nothing to write and `why` says so.
    void save(const QString& what, const QString& path, const std::string& bytes,
              const std::string& why = {});

    // What an analysis window was last brought up to date with: the frame's counts and those of
    // its settings and the traces' mode and positions it reads. The same again needs no work.
    struct ShownWith {
        FrameCounts raw;
        PanelSettings panel;
        ScreenTraces traces;
        std::optional<MathOp> math;
        bool operator==(const ShownWith&) const = default;
    };
    std::optional<ShownWith> measurements_shown_, spectrum_shown_, xy_shown_;

    FrameWatch watch_;
    bool stop_at_failure_ = false;
    // The limits the last counted frame broke.
    std::vector<const MeasurementLimit*> broken_;

    Orvane& window_;
    QMenu* menu_ = nullptr;
    MeasurementsWindow* measurements_window_ = nullptr;
    SpectrumWindow* spectrum_window_ = nullptr;
    XyWindow* xy_window_ = nullptr;
    TrendWindow* trend_window_ = nullptr;
    HelpWindow* help_window_ = nullptr;
    QScrollArea* main_scroll_ = nullptr;
    std::unique_ptr<QSettings> places_;
};

} // namespace orvane
