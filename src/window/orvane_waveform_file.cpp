// Saving the shown frame with every setting, and loading it back for replay.

#include "core/files/waveform_file.h"
#include "core/files/waveform_lines.h"
#include "platform/text_file.h"
#include "window/orvane_form.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace orvane {

namespace {

int16_t position_of(const QScrollBar* bar) {
    return static_cast<int16_t>(bar->value());
}

// A file may hold any 16-bit position; the bar takes only its own range.
void set_position(QScrollBar* bar, int16_t position) {
    bar->setValue(std::clamp<int>(position, bar->minimum(), bar->maximum()));
}

} // namespace

WaveformSnapshot Orvane::waveform_snapshot() const {
    WaveformSnapshot s = controls_snapshot();
    s.Rx_data = Rx_data();
    return s;
}

WaveformSnapshot Orvane::controls_snapshot() const {
    const Orvane& w = *this;
    WaveformSnapshot s;
    s.panel = w.panel();
    s.Vposch1 = position_of(w.Vposch1);
    s.Vposch2 = position_of(w.Vposch2);
    s.options = w.panel_model().options();
    s.VScroll1 = position_of(w.VScroll1);
    s.VScroll2 = position_of(w.VScroll2);
    s.HScroll1 = position_of(w.HScroll1);
    s.HScroll2 = position_of(w.HScroll2);
    s.Info_on = w.Info_on != kFalse;
    return s;
}

WaveformSnapshot Orvane::waveform_snapshot(const Frame& frame, bool as_received) const {
    WaveformSnapshot s = controls_snapshot();
    // The display mode is the one the frame was drawn in, as the positions are: what the
    // instrument made it with are the volts/div, couplings and time base.
    const std::string shown_mode = s.panel.Disp_cmd;
    const std::array<bool, kWaveformOptionCount> shown = s.options;
    s.panel = frame.panel;
    s.panel.Disp_cmd = shown_mode;
    s.options = frame.options;
    std::copy_n(shown.begin(), kPanelGroupSizes[0], s.options.begin());
    s.Vposch1 = static_cast<int16_t>(frame.traces.Vposch1);
    s.Vposch2 = static_cast<int16_t>(frame.traces.Vposch2);
    s.Rx_data = as_received ? frame.as_received().Rx_data : frame.text();
    return s;
}

namespace {

QString full_path(const QString& chosen) {
    return QFileInfo(chosen).absoluteFilePath();
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The new content replaces the old file in one rename, so a failed save (no permission, a full
// disk, a folder as the name) leaves whatever was there untouched and no partial file behind.
void Orvane::Save_data_Click() {
    CommonDialog1.ShowOpen();
    const QString chosen = CommonDialog1.FileName;
    if (chosen.isEmpty())
        return;
    const QString path = full_path(chosen);
    const std::string why = write_file_replacing(chosen, waveform_file_text(waveform_snapshot()));
    if (!why.empty()) {
        show_message(QStringLiteral("Save"),
                     QStringLiteral("Could not save %1: %2").arg(path, qs(why)));
        return;
    }
    setWindowTitle(path);
}

// The whole file is read before anything is applied, so a file that cannot be read or stops
// short changes no setting and sends nothing: the instrument and the window keep agreeing. The
// run mode still ends in one-shot, as after any load, so that the stopped timer shows as
// stopped and one click on AR starts acquisition again.
void Orvane::Load_data_Click() {
    CommonDialog1.ShowOpen();
    const QString chosen = CommonDialog1.FileName;
    if (!chosen.isEmpty())
        load_waveform_file(chosen);
}

void Orvane::load_waveform_file(const QString& chosen) {
    acquisition_->timer().setEnabled(false);
    const QString path = full_path(chosen);

    const WaveformRead read = read_waveform_file(chosen);
    if (!read.snapshot) {
        clear_selection(Auto_run);
        select(One_shoot);
        show_message(QStringLiteral("Load"),
                     QStringLiteral("Could not load %1: %2. Nothing of it was applied; "
                                    "acquisition is stopped.")
                         .arg(path, qs(read.why)));
        return;
    }
    show_waveform(*read.snapshot, path, path);
}

void Orvane::show_waveform(const WaveformSnapshot& s, const QString& title, const QString& source) {
    acquisition_->timer().setEnabled(false);
    setWindowTitle(title);
    // The display mode acts on the time base shown before the load, as the instrument saw it
    // then; what the selections send goes out as they are made.
    act(model_.load(s));
    set_position(VScroll1, s.VScroll1);
    set_position(VScroll2, s.VScroll2);
    set_position(HScroll1, s.HScroll1);
    set_position(HScroll2, s.HScroll2);
    Info_on = s.Info_on ? kTrue : kFalse;
    set_position(Vposch1, s.Vposch1);
    set_position(Vposch2, s.Vposch2);

    clear_selection(Auto_run);
    select(One_shoot);
    // The file's frame is shown as it was saved, over nothing averaged or persisted before.
    overlays_.start_again();
    int_Greed();
    auto frame =
        std::make_shared<Frame>(decoded_frame(s.Rx_data, panel(), screen_traces(), source));
    frame->options = model_.options();
    frame->request_mode = frame->traces.mode;
    // With the trigger on, the file's frame is aligned as a live one is.
    show_frame(overlays_.trigger_stage().aligned(frame));
}

} // namespace orvane
