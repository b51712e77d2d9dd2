// The acquisition cycle and the run modes.

#include "window/orvane_form.h"

#include <QRadioButton>

namespace orvane {

std::string long_title() {
    return "Digital Storage Scope" + std::string(86, ' ');
}

void Orvane::Auto_run_Click() {
    setWindowTitle(QString::fromStdString(long_title()));
    // The first cycle follows one interval later, never at once.
    acquisition_->timer().setEnabled(true);
}

void Orvane::One_shoot_Click() {
    acquisition_->timer().setEnabled(false);
}

void Orvane::Single_swp_Click() {
    Timer1_Timer();
}

void Orvane::choose_run_mode(bool auto_run) {
    select(auto_run ? Auto_run : One_shoot);
}

bool Orvane::auto_running() const {
    return Auto_run->isChecked();
}

void Orvane::insert_stage(FrameStage& stage) {
    // Averaging stays last: a mean is taken over what the other stages let through.
    stages_.insert(stages_.end() - 1, &stage);
    connect_stages();
    // A stage that goes takes itself out, and the frames go round it again.
    connect(&stage, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(stages_, [gone](FrameStage* s) { return static_cast<QObject*>(s) == gone; });
        connect_stages();
    });
}

void Orvane::connect_stages() {
    // Only the links of the chain: whoever else follows the acquisition or a stage stays.
    for (const QMetaObject::Connection& link : stage_links_)
        disconnect(link);
    stage_links_.clear();
    const auto take = [](FrameStage* stage) {
        return [stage](const FramePtr& frame) { stage->take(frame); };
    };
    stage_links_.push_back(connect(acquisition_.get(), &Acquisition::frame_arrived, stages_.front(),
                                   take(stages_.front())));
    for (std::size_t i = 1; i < stages_.size(); ++i)
        stage_links_.push_back(
            connect(stages_[i - 1], &FrameStage::frame_ready, stages_[i], take(stages_[i])));
    stage_links_.push_back(connect(stages_.back(), &FrameStage::frame_ready, this,
                                   [this](const FramePtr& frame) { show_frame(frame); }));
}

} // namespace orvane
