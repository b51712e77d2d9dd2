// The front-panel option handlers: each records its setting and tells the instrument.

#include "core/front_panel.h"
#include "window/orvane_form.h"

#include <QRadioButton>

namespace orvane {

namespace {
std::string one(char c) {
    return std::string(1, c);
}
} // namespace

void Orvane::Vdiv_Click(int channel, int row) {
    const VdivRow& r = kVdivRows.at(static_cast<size_t>(row));
    if (channel == 1) {
        panel.Ch1_vdiv_str = r.label;
        panel.Ch1_scale = r.scale;
        panel.Ch1_vdiv_cmd = one(r.ch1_cmd);
        MSComm1->Output(panel.Ch1_vdiv_cmd);
    } else {
        panel.Ch2_vdiv_str = r.label;
        panel.Ch2_scale = r.scale;
        panel.Ch2_vdiv_cmd = one(r.ch2_cmd);
        MSComm1->Output(panel.Ch2_vdiv_cmd);
    }
}

void Orvane::Inmode_Click(int channel, int row) {
    const InmodeRow& r = kInmodeRows.at(static_cast<size_t>(row));
    if (channel == 1) {
        panel.Ch1_inmode_cmd = one(r.ch1_cmd);
        MSComm1->Output(panel.Ch1_inmode_cmd);
    } else {
        panel.Ch2_inmode_cmd = one(r.ch2_cmd);
        MSComm1->Output(panel.Ch2_inmode_cmd);
    }
}

void Orvane::Tbase_Click(int row) {
    const TbaseRow& r = kTbaseRows.at(static_cast<size_t>(row));
    panel.Tbase_str = r.label;
    panel.Tbase_scale = r.scale;
    panel.Tbase_cmd = one(r.cmd);
    MSComm1->Output(panel.Tbase_cmd);
    panel.Tbase_interval = static_cast<int16_t>(r.interval_ms);
    Timer1.setInterval(panel.Tbase_interval);
}

// At 500 us/div the instrument shows one channel, named by the command; ALT gives way to CH1.
void Orvane::Time_0500us_Click() {
    const TbaseRow& r = kTbaseRows[kTime0500us];
    panel.Tbase_str = r.label;
    panel.Tbase_scale = r.scale;
    char taken = kFastTbaseCh2;
    if (Mode_ALT->isChecked() || Mode_CH1->isChecked()) {
        select(Mode_CH1);
        taken = kFastTbaseCh1;
    }
    panel.Tbase_cmd = one(taken);
    MSComm1->Output(panel.Tbase_cmd);
    panel.Tbase_interval = static_cast<int16_t>(r.interval_ms);
    Timer1.setInterval(panel.Tbase_interval);
}

void Orvane::Mode_CH1_Click() {
    panel.Disp_cmd = one(kDispCh1);
    if (Time_0500us()->isChecked())
        MSComm1->Output(one(kFastTbaseCh1));
}

void Orvane::Mode_CH2_Click() {
    panel.Disp_cmd = one(kDispCh2);
    if (Time_0500us()->isChecked())
        MSComm1->Output(one(kFastTbaseCh2));
}

// Both channels cannot be shown at 500 us/div: ALT moves the time base to 1 ms/div. Selecting
// it runs its handler a second time, so the instrument gets "2" twice.
void Orvane::Mode_ALT_Click() {
    panel.Disp_cmd = one(kDispAlt);
    if (Time_0500us()->isChecked()) {
        panel.Disp_cmd = one(kDispCh1);
        Tbase_Click(kTime0001ms);
        select(Time_0001ms());
    }
}

} // namespace orvane
