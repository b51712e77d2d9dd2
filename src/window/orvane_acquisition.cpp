// The acquisition cycle and the run modes.

#include "core/front_panel.h"
#include "window/orvane_form.h"

namespace orvane {

std::string long_title() {
    return "Digital Storage Scope" + std::string(86, ' ');
}

void Orvane::Auto_run_Click() {
    setWindowTitle(QString::fromStdString(long_title()));
    // The first cycle follows one interval later, never at once.
    Timer1.setEnabled(true);
}

void Orvane::One_shoot_Click() {
    Timer1.setEnabled(false);
}

void Orvane::Single_swp_Click() {
    Timer1_Timer();
}

// The request goes out before the redraw and the reply is read after it, without waiting: a
// reply still on the line is read by the next cycle.
void Orvane::Timer1_Timer() {
    MSComm1->Output(std::string_view(&kFrameRequest, 1));
    int_Greed();
    Rx_received = MSComm1->Input();
    Rx_data =
        overlays.averaging() ? overlays.shown_frame(Rx_received, acquisition_key()) : Rx_received;
    frame_source.clear();
    Plot_data();
}

} // namespace orvane
