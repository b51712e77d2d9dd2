#pragma once
// The Trigger... dialog: whether the trigger is on, its source, slope, level, column, hysteresis
// and mode. The level is set in the source's volts, in steps of one screen unit of its volts/div
// now, so that a step moves the level's mark by one row.

#include "core/frame/trigger.h"
#include "core/panel/panel_settings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QSpinBox;

namespace orvane {

class TriggerDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows `current` (the defaults, unticked, while it is off), with the level's steps of the
    // source's volts/div in `panel`.
    TriggerDialog(const std::optional<TriggerSettings>& current, const PanelSettings& panel,
                  QWidget* parent);

    // What the controls say: nothing while "Trigger on" is not ticked.
    std::optional<TriggerSettings> settings() const;

    QCheckBox* on = nullptr;
    QComboBox* source = nullptr;
    QComboBox* slope = nullptr;
    QDoubleSpinBox* level = nullptr;
    QSpinBox* position = nullptr;
    QDoubleSpinBox* hysteresis = nullptr;
    QComboBox* mode = nullptr;
    QDialogButtonBox* buttons = nullptr;

  private:
    // The level's steps and decimals follow the source chosen.
    void fit_level();

    PanelSettings panel_;
};

} // namespace orvane
