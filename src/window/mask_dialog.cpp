#include "window/mask_dialog.h"

#include "core/files/waveform_file.h"
#include "drawing/waveform_screen.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

template <typename W> W* named(W* w, const char* object, const QString& spoken) {
    w->setObjectName(QString::fromLatin1(object));
    w->setAccessibleName(spoken);
    return w;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

std::optional<MaskSource> mask_source_from_file(const QString& path, std::string& why) {
    const WaveformRead read = read_waveform_file(path);
    if (!read.snapshot) {
        why = read.why;
        return std::nullopt;
    }
    const ScreenTraces traces = waveform_screen(*read.snapshot).traces;
    return MaskSource{decode_counts(read.snapshot->Rx_data), read.snapshot->panel,
                      QFileInfo(path).fileName().toStdString(), traces.shows_ch1(),
                      traces.shows_ch2()};
}

MaskDialog::MaskDialog(const std::optional<MaskChoice>& current,
                       const std::optional<MaskSource>& reference,
                       const std::optional<MaskSource>& shown, const QString& shown_why,
                       const std::optional<TriggerSettings>& trigger, QWidget* parent)
    : QDialog(parent), current_(current), reference_(reference), shown_(shown),
      shown_why_(shown_why) {
    setObjectName(QStringLiteral("mask"));
    setWindowTitle(QStringLiteral("Mask"));
    auto* intro = new QLabel(
        QStringLiteral("Each new frame the trigger aligns is held, sample by sample, to a band "
                       "around a trace: the band reaches the tolerance beyond the trace's lowest "
                       "and highest sample at each column and its two neighbours."),
        this);
    intro->setWordWrap(true);

    if (current)
        keep = named(
            new QRadioButton(QStringLiteral("&Current mask, from %1").arg(qs(current->name)), this),
            "mask_keep", QStringLiteral("Current mask"));
    from_reference = named(
        new QRadioButton(reference ? QStringLiteral("&Reference trace, %1").arg(qs(reference->name))
                                   : QStringLiteral("&Reference trace (none shown)"),
                         this),
        "mask_from_reference", QStringLiteral("Reference trace"));
    from_reference->setEnabled(reference.has_value());
    from_frame = named(new QRadioButton(QStringLiteral("The &shown frame"), this),
                       "mask_from_frame", QStringLiteral("The shown frame"));
    if (!shown) {
        from_frame->setEnabled(false);
        from_frame->setToolTip(shown_why);
    }
    from_file = named(new QRadioButton(QStringLiteral("A waveform &file:"), this), "mask_from_file",
                      QStringLiteral("A waveform file"));
    file = named(new QLineEdit(this), "mask_file", QStringLiteral("Waveform file of the mask"));
    browse = named(new QPushButton(QStringLiteral("&Browse..."), this), "mask_browse",
                   QStringLiteral("Browse for the waveform file"));
    browse->setAutoDefault(false);
    (keep ? keep : reference ? from_reference : shown ? from_frame : from_file)->setChecked(true);

    tolerance =
        named(new QDoubleSpinBox(this), "mask_tolerance", QStringLiteral("Tolerance in divisions"));
    tolerance->setRange(0, kMostMaskTolerance);
    tolerance->setDecimals(2);
    tolerance->setSingleStep(0.05);
    tolerance->setSuffix(QStringLiteral(" div"));
    tolerance->setValue(current ? current->tolerance : kDefaultMaskTolerance);
    ch1 = named(new QCheckBox(QStringLiteral("CH&1"), this), "mask_ch1", QStringLiteral("CH1"));
    ch2 = named(new QCheckBox(QStringLiteral("CH&2"), this), "mask_ch2", QStringLiteral("CH2"));
    const bool on_ch2 = trigger && trigger->source == TriggerSource::Ch2;
    ch1->setChecked(current ? current->ch1 : !on_ch2);
    ch2->setChecked(current ? current->ch2 : on_ch2);
    stop =
        named(new QCheckBox(QStringLiteral("St&op acquisition at the first frame outside the "
                                           "mask"),
                            this),
              "mask_stop", QStringLiteral("Stop acquisition at the first frame outside the mask"));
    stop->setChecked(current && current->stop_at_failure);
    trigger_note = new QLabel(
        QStringLiteral("The trigger is off: no frame is tested until it is on (Trigger... in the "
                       "screen's menu), as only aligned frames can be compared."),
        this);
    trigger_note->setObjectName(QStringLiteral("mask_trigger_note"));
    trigger_note->setWordWrap(true);
    trigger_note->setVisible(!trigger);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("problem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c00000"));
    problem->hide();
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    clear = buttons->addButton(QStringLiteral("C&lear mask"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("mask_clear"));
    clear->setEnabled(current.has_value());

    auto* sources = new QVBoxLayout;
    if (keep)
        sources->addWidget(keep);
    sources->addWidget(from_reference);
    sources->addWidget(from_frame);
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(from_file);
    file_row->addWidget(file, 1);
    file_row->addWidget(browse);
    sources->addLayout(file_row);
    auto* channels = new QHBoxLayout;
    channels->addWidget(ch1);
    channels->addWidget(ch2);
    channels->addStretch();
    auto* form = new QFormLayout;
    auto* tolerance_label = new QLabel(QStringLiteral("&Tolerance:"), this);
    tolerance_label->setBuddy(tolerance);
    form->addRow(tolerance_label, tolerance);
    form->addRow(new QLabel(QStringLiteral("Channels:"), this), channels);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(sources);
    layout->addLayout(form);
    layout->addWidget(stop);
    layout->addWidget(trigger_note);
    layout->addWidget(problem);
    layout->addWidget(buttons);

    choose_file = [](QWidget*) { return std::optional<QString>(); };
    connect(buttons, &QDialogButtonBox::accepted, this, &MaskDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MaskDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] {
        choice_.reset();
        QDialog::accept();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> chosen = choose_file(this); chosen && !chosen->isEmpty()) {
            file->setText(*chosen);
            from_file->setChecked(true);
        }
    });
    // Typing a name chooses the file as the source.
    connect(file, &QLineEdit::textEdited, this, [this] { from_file->setChecked(true); });
}

void MaskDialog::refuse(const QString& why, QWidget* focus) {
    problem->setText(why);
    problem->show();
    focus->setFocus();
}

void MaskDialog::accept() {
    if (!ch1->isChecked() && !ch2->isChecked())
        return refuse(QStringLiteral("Choose CH1, CH2 or both."), ch1);
    MaskChoice c;
    if (keep && keep->isChecked()) {
        c = *current_;
    } else if (from_reference->isChecked() && reference_) {
        c.counts = reference_->counts;
        c.panel = reference_->panel;
        c.name = reference_->name;
    } else if (from_frame->isChecked() && shown_) {
        c.counts = shown_->counts;
        c.panel = shown_->panel;
        c.name = shown_->name;
    } else {
        const QString path = file->text().trimmed();
        if (path.isEmpty())
            return refuse(QStringLiteral("Name a waveform file, or choose another source."), file);
        std::string why;
        const std::optional<MaskSource> s = mask_source_from_file(path, why);
        if (!s)
            return refuse(QStringLiteral("Could not load %1: %2.")
                              .arg(QFileInfo(path).absoluteFilePath(), qs(why)),
                          file);
        c.counts = s->counts;
        c.panel = s->panel;
        c.name = s->name;
    }
    c.tolerance = tolerance->value();
    c.ch1 = ch1->isChecked();
    c.ch2 = ch2->isChecked();
    c.stop_at_failure = stop->isChecked();
    choice_ = std::move(c);
    QDialog::accept();
}

} // namespace orvane
