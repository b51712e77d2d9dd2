#pragma once
// The main window: the drawing surface, every front-panel control, the form-level state and the
// handlers named after their controls. The handlers live in files named orvane_<what>.cpp
// beside this one: start-up, port dialog, acquisition, front panel, int_Greed, Plot_data and
// the waveform file.

#include "core/files/waveform_lines.h"
#include "core/frame/frame.h"
#include "core/panel/panel_model.h"
#include "core/panel/panel_settings.h"
#include "core/panel/readouts.h"
#include "drawing/screen_renderer.h"
#include "platform/common_dialog.h"
#include "platform/screen.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "platform/timer.h"
#include "window/acquisition.h"
#include "window/screen_overlays.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace orvane {

class Com_sel;
class FrameTools;
class ScreenView;

// Booleans of the form keep their old values: True is -1, False is 0.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// "Digital Storage Scope", 86 blanks, and no web address.
std::string long_title();

class Orvane : public QWidget {
    Q_OBJECT
  public:
    explicit Orvane(std::unique_ptr<MSComm> port = make_serial_port(), QWidget* parent = nullptr);
    ~Orvane() override;

    // --- start-up and port selection ------------------------------------------------------
    // Runs before the window is first shown. Returns false when the user closed the port dialog
    // through its frame while no port could be opened: nothing can run without a port.
    bool Form_Load();
    void Comport_Click();
    // Ends the program as closing the window does, from wherever it is called: every event
    // loop returns, a dialog's own included, and a port dialog then counts as closed through
    // its frame, so that start-up gives up. For SIGTERM, SIGINT and SIGHUP.
    void quit_program();
    // While the port is lost: opens it again if its device is back, and then tells the
    // instrument the front panel's settings; run by the acquisition's search at least once a
    // second, and by each of its ticks while the search runs.
    void look_for_lost_port() { acquisition_->look_for_lost_port(); }

    // The port, the timers and the cycle; each frame it reads goes through the stages to the
    // screen and then to frame_shown.
    Acquisition& acquisition() { return *acquisition_; }
    const Acquisition& acquisition() const { return *acquisition_; }
    // Puts a stage between the acquisition and the screen, after those put in before it and
    // before averaging, which works on what the stages hand on.
    void insert_stage(FrameStage& stage);

    // --- acquisition cycle and run modes --------------------------------------------------
    void Auto_run_Click();
    void One_shoot_Click();
    void Single_swp_Click();
    // AR (continuous) or SS selected, as a click on it does: its handler runs when it changes.
    void choose_run_mode(bool auto_run);
    // Whether AR is selected: frames keep coming until something stops them.
    bool auto_running() const;
    // One cycle of the acquisition, which also redraws the readouts between request and read.
    void Timer1_Timer() { acquisition_->cycle(); }

    // --- front-panel settings -------------------------------------------------------------
    void Vdiv_Click(int channel, int row);   // channel 1 or 2, row of kVdivRows
    void Inmode_Click(int channel, int row); // row of kInmodeRows
    void Tbase_Click(int row);               // rows 1 to 8 of kTbaseRows
    void Time_0500us_Click();
    void Mode_CH1_Click();
    void Mode_ALT_Click();
    void Mode_CH2_Click();

    // --- display --------------------------------------------------------------------------
    void int_Greed();
    // Draws the shown frame as new and hands it to whoever follows frames.
    void Plot_data();
    // `frame` becomes the shown one: drawn, then announced by frame_shown. The end of the
    // acquisition's stages, and where a file's or the history's frame is shown.
    void show_frame(const FramePtr& frame);
    void screen_Click();
    // What int_Greed and Plot_data draw from, read from the controls and the form's state; the
    // layer also keeps its measurements in `readout`, as int_Greed does.
    ScreenLayer screen_layer();
    ScreenTraces screen_traces() const;
    // The frame Plot_data drew last, decoded once for everything that reads it.
    const Frame& shown_frame() const { return *frame_; }
    const FramePtr& shown_frame_ptr() const { return frame_; }
    // The text of the shown frame: the reply as it came, a mean as the instrument would send
    // it, or a file's frame.
    std::string Rx_data() const { return frame_->text(); }
    // The drawing surface's view.
    ScreenView* view() const { return screen_view; }
    // Vposch1 or Vposch2: where channel 1 or 2 is drawn.
    QScrollBar* position_bar(int channel) const { return channel == 2 ? Vposch2 : Vposch1; }
    // The legend of the overlays, a lost port and the stop conditions' state, over the screen's
    // picture.
    void show_screen_notes();
    // What a screen reader hears on AR and SS besides their names: why acquisition stopped or
    // what will stop it.
    void describe_run_mode(const QString& why);
    // The screen's tooltip, naming what is drawn besides the live frame.
    void describe_screen();
    // The trigger on with these settings, or off: the shown frame is aligned again (or shown as
    // it came) at once, so that a change also shows while acquisition stands.
    void set_trigger(const std::optional<TriggerSettings>& settings);
    // "Trigger CH1 rising at 0.50 V, Auto, triggered" while the trigger is on, of the shown
    // frame; empty while it is off.
    std::string trigger_text() const;
    // The shown frame drawn again with what is on now (after a change in the Display menu):
    // nothing is read from the port and the windows that follow frames are not told.
    void redraw_screen();

    // --- waveform files -------------------------------------------------------------------
    void Save_data_Click();
    void Load_data_Click();
    // What Load does with the file chosen in its dialog: the same checks, the same message when
    // the file is refused, and acquisition stopped either way. `orvane FILE` starts with it.
    void load_waveform_file(const QString& chosen);
    // What a waveform file saved at this moment would hold.
    WaveformSnapshot waveform_snapshot() const;
    // What a waveform file of `frame` holds: the settings it was made with, the shown text of
    // it (or, `as_received`, the reply it came from), the cursors and readouts as they are.
    WaveformSnapshot waveform_snapshot(const Frame& frame, bool as_received) const;
    // What loading a file that holds `snapshot` does once it is read: acquisition stops, the
    // settings are selected (sending what differs), the frame is drawn. `source` names where it
    // came from in exports (a file's path; empty for the port).
    void show_waveform(const WaveformSnapshot& snapshot, const QString& title,
                       const QString& source);

    // Selecting from the program runs the option's handler exactly when the selection changes.
    static void select(QRadioButton* option);
    // Leaves the option's group with nothing selected (an exclusive group refuses otherwise);
    // runs no handler.
    static void clear_selection(QRadioButton* option);

    // --- controls -------------------------------------------------------------------------
    Screen screen;

    // What tests and scripts reach of the controls: each by the name the design gives it
    // ("Comport", "Mode_ALT", "Vposch1", "screen" for the drawing surface's view); null for a
    // name that is not there or a control of another type.
    template <typename W = QWidget> W* control(std::string_view name) const {
        return findChild<W*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    // The options of a front-panel group, in the order of its rows.
    const std::vector<QRadioButton*>& options(PanelGroup group) const {
        return options_[static_cast<std::size_t>(group)];
    }
    // The words over the display-mode and time-base options, left to right.
    const std::vector<QLabel*>& captions(PanelGroup group) const {
        return group == PanelGroup::Mode ? mode_captions : tbase_captions;
    }
    // Label2 ... Label12: the volts/div and coupling words between the channels' columns.
    const std::vector<QLabel*>& row_labels() const { return row_labels_; }

    // The 34 front-panel options in the order the waveform file lists them.
    std::vector<QRadioButton*> waveform_options() const;

    // --- non-visual components ------------------------------------------------------------
    CommonDialog CommonDialog1;

    // --- form-level state -----------------------------------------------------------------
    int16_t Info_on = kFalse;
    // The front panel's settings and selections; the option controls show them.
    const PanelModel& panel_model() const { return model_; }
    const PanelSettings& panel() const { return model_.settings(); }
    // Kept between frames like the rest of the form.
    ReadoutState readout;

    // --- port dialog ----------------------------------------------------------------------
    // Created on first use and kept hidden; null again after it was closed through its frame.
    Com_sel* port_dialog() const { return com_sel_; }
    // The Comport button shows the number the dialog chose and the device it opens.
    void show_chosen_port();

    // The screen's context menu and the windows that follow the frame.
    FrameTools* frame_tools = nullptr;
    // Reference, math trace, averaging, persistence and the trigger; all off until the Display
    // menu, the Trigger dialog or the command line chooses them.
    ScreenOverlays& overlays() { return overlays_; }
    const ScreenOverlays& overlays() const { return overlays_; }
    // The math trace drawn with the shown frame, if one is: what is measured of it beside the
    // channels.
    std::optional<MathOp> math_shown() const { return overlays_.choices().math; }
    // The screen's picture as it is now, for Copy picture and Save picture.
    const QImage& screen_picture() { return screen.image(); }
    // Shows the dialog modally; tests replace it with a script that clicks its controls.
    std::function<void(Com_sel&)> show_modal;
    // Tells the user something went wrong; tests record it instead of showing a message box.
    std::function<void(const QString& title, const QString& text)> show_message;
    // What the windows that follow frames tell the user through.
    void tell(const QString& title, const QString& text) const { show_message(title, text); }
    // Lists the serial devices present, for the port dialog; tests list fake adapters.
    SerialDeviceLister serial_devices = [] { return list_serial_devices(); };
    // Where the settings file is looked up: the working directory.
    QString settings_path;
    // The port for this run only (--port), instead of the one in the settings file.
    std::optional<int> port_this_run;

  signals:
    // Once for every frame shown: each the acquisition's stages hand on, a file's, the
    // history's put back.
    void frame_shown(const orvane::FramePtr& frame);
    // AR selected, or no longer: SS chosen, acquisition stopped, a file loaded.
    void run_mode_changed();

  private:
    ScreenOverlays overlays_;
    std::unique_ptr<Acquisition> acquisition_;
    std::vector<FrameStage*> stages_;
    std::vector<QMetaObject::Connection> stage_links_;
    void connect_stages();
    // A waveform snapshot of the controls as they are, without a frame: each frame kept would
    // otherwise copy the shown frame's text only to replace it.
    WaveformSnapshot controls_snapshot() const;
    // What persisted frames must share with the newest: the panel and the display mode now.
    AcquisitionKey acquisition_key() const;

    // --- controls -------------------------------------------------------------------------
    ScreenView* screen_view = nullptr;

    QGroupBox* DispFrame = nullptr;
    std::vector<QLabel*> mode_captions; // "CH1", "ALT", "CH2" over their options
    QRadioButton* Mode_CH1 = nullptr;
    QRadioButton* Mode_ALT = nullptr;
    QRadioButton* Mode_CH2 = nullptr;

    QGroupBox* AttenCh1Frame = nullptr;
    QGroupBox* AttenCh2Frame = nullptr;

    QGroupBox* InmodeCh1Frame = nullptr;
    QGroupBox* InmodeCh2Frame = nullptr;

    QGroupBox* TbaseFrame = nullptr;
    std::vector<QLabel*> tbase_captions; // "500uS" ... "0.2S" over their options

    QScrollBar* Vposch1 = nullptr;
    QScrollBar* Vposch2 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QScrollBar* VScroll2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* HScroll2 = nullptr;

    QPushButton* Load_data = nullptr;
    QPushButton* Save_data = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Comport = nullptr;
    QRadioButton* One_shoot = nullptr;
    QRadioButton* Auto_run = nullptr;
    QPushButton* Single_swp = nullptr;
    std::vector<QLabel*> row_labels_; // Label2 ... Label12

    QRadioButton* Ch1_1000mv() const { return option_control(PanelGroup::Ch1_vdiv, kVdiv1000mv); }
    QRadioButton* Ch2_1000mv() const { return option_control(PanelGroup::Ch2_vdiv, kVdiv1000mv); }
    QRadioButton* Ch1_dc() const { return option_control(PanelGroup::Ch1_inmode, kInmodeDc); }
    QRadioButton* Ch2_dc() const { return option_control(PanelGroup::Ch2_inmode, kInmodeDc); }
    QRadioButton* Time_0010ms() const { return option_control(PanelGroup::Tbase, kTime0010ms); }

    std::array<std::vector<QRadioButton*>, kPanelGroupCount> options_;

    void build_controls();
    // The traces of frame_ and what is drawn around them; a new frame also joins persistence.
    void draw_shown_frame(bool new_frame);
    void place_frame_captions();
    void connect_handlers();
    // Keys: arrows on the scroll bars, Tab stops on the selected options, the shortcuts.
    void set_up_keyboard();
    // Tooltips and accessible names of every control.
    void describe_controls();
    // What a screen reader hears of the screen and the scroll bars, kept up with what is shown.
    void describe_readouts(const ScreenLayer& layer);
    void describe_positions();
    // What the descriptions were last spelled from: a cycle that shows the same readouts, bars and
    // scales spells nothing anew.
    struct SpokenReadouts {
        bool Info_on = false;
        ReadoutTexts texts;
        bool operator==(const SpokenReadouts&) const = default;
    };
    struct SpokenPositions {
        std::array<int, 6> values{};
        float ch1_scale = 0, ch2_scale = 0, tbase_scale = 0;
        bool operator==(const SpokenPositions&) const = default;
    };
    std::optional<SpokenReadouts> spoken_readouts_;
    // The screen's description: the readouts', then the trigger's state while it is on.
    std::string spoken_readouts_text_;
    std::string spoken_trigger_;
    void speak_screen();
    std::optional<SpokenPositions> spoken_positions_;
    // Shows the port dialog with `reason` in its status line. Returns false when it was closed
    // through its frame.
    bool run_port_dialog(const std::string& reason);
    void show_port_state();

    // The option control of a row of a group.
    QRadioButton* option_control(PanelGroup group, int row) const;
    // Sends what a front-panel action sends, sets the timer when the time base's handler ran,
    // and shows the model's selections on the controls.
    void act(const PanelEffect& effect);
    void show_model();

    PanelModel model_;
    // While the controls are being set to show the model, their toggles are no user's doing.
    bool showing_model_ = false;
    ScreenRenderer renderer_;
    FramePtr frame_;
    Com_sel* com_sel_ = nullptr;
    bool quitting_ = false;
    // Whether the screen's tooltip says the frame shown is a mean.
    bool said_averaged_ = false;
};

} // namespace orvane
