#pragma once
// The Mask... dialog: what the band is made from (the mask set now, the reference trace, the
// frame shown, or a waveform file), how wide it is, which channels it holds, and whether
// acquisition stops at the first frame outside it; Clear mask takes it away. OK with a source
// that cannot be used keeps the dialog open and says why.

#include "core/analysis/frame_mask.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvane {

// A trace a mask can be made from, with the channels its display mode shows.
struct MaskSource {
    FrameCounts counts;
    PanelSettings panel;
    std::string name;
    bool ch1 = true, ch2 = true;
};

// A waveform file as a source, or why it is none.
std::optional<MaskSource> mask_source_from_file(const QString& path, std::string& why);

class MaskDialog : public QDialog {
    Q_OBJECT
  public:
    // `reference`: the reference trace, when one is shown; `shown`: the frame on the screen, when
    // it is a whole one (else `shown_why` says why not). A new mask holds the trigger's source,
    // which alone the trigger keeps in place from frame to frame, or CH1 while it is off.
    MaskDialog(const std::optional<MaskChoice>& current, const std::optional<MaskSource>& reference,
               const std::optional<MaskSource>& shown, const QString& shown_why,
               const std::optional<TriggerSettings>& trigger, QWidget* parent);

    // What was chosen when OK was accepted; nothing after Clear mask.
    const std::optional<MaskChoice>& choice() const { return choice_; }

    QRadioButton* keep = nullptr; // null without a mask set
    QRadioButton* from_reference = nullptr;
    QRadioButton* from_frame = nullptr;
    QRadioButton* from_file = nullptr;
    QLineEdit* file = nullptr;
    QPushButton* browse = nullptr;
    QDoubleSpinBox* tolerance = nullptr;
    QCheckBox* ch1 = nullptr;
    QCheckBox* ch2 = nullptr;
    QCheckBox* stop = nullptr;
    QLabel* trigger_note = nullptr; // shown while the trigger is off
    QLabel* problem = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* clear = nullptr;

    // Browse...: the file chosen, or nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent)> choose_file;

    void accept() override;

  private:
    void refuse(const QString& why, QWidget* focus);

    std::optional<MaskChoice> current_;
    std::optional<MaskSource> reference_, shown_;
    QString shown_why_;
    std::optional<MaskChoice> choice_;
};

} // namespace orvane
