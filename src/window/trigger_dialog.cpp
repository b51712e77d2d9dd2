#include "window/trigger_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace {

// Each control with its label as the label's buddy, so that its mnemonic reaches it and a screen
// reader names it; the accessible name also says the unit.
template <typename W> W* named(W* w, const char* object, const QString& spoken) {
    w->setObjectName(QString::fromLatin1(object));
    w->setAccessibleName(spoken);
    return w;
}

} // namespace

TriggerDialog::TriggerDialog(const std::optional<TriggerSettings>& current,
                             const PanelSettings& panel, QWidget* parent)
    : QDialog(parent), panel_(panel) {
    setObjectName(QStringLiteral("trigger"));
    setWindowTitle(QStringLiteral("Trigger"));
    const TriggerSettings s = current.value_or(TriggerSettings{});

    on = named(new QCheckBox(QStringLiteral("&Trigger on"), this), "trigger_on",
               QStringLiteral("Trigger on"));
    on->setChecked(current.has_value());
    source = named(new QComboBox(this), "source", QStringLiteral("Source"));
    source->addItems({QStringLiteral("CH1"), QStringLiteral("CH2")});
    source->setCurrentIndex(s.source == TriggerSource::Ch1 ? 0 : 1);
    slope = named(new QComboBox(this), "slope", QStringLiteral("Slope"));
    slope->addItems({QStringLiteral("Rising"), QStringLiteral("Falling")});
    slope->setCurrentIndex(s.slope == TriggerSlope::Rising ? 0 : 1);
    level = named(new QDoubleSpinBox(this), "level", QStringLiteral("Level in volts"));
    level->setSuffix(QStringLiteral(" V"));
    position = named(new QSpinBox(this), "position",
                     QStringLiteral("Trigger column, percent from the left edge"));
    position->setRange(0, 100);
    position->setSuffix(QStringLiteral(" %"));
    position->setValue(static_cast<int>(std::lround(s.position * 100)));
    hysteresis =
        named(new QDoubleSpinBox(this), "hysteresis", QStringLiteral("Hysteresis in divisions"));
    hysteresis->setRange(0, kMostHysteresisDivisions);
    hysteresis->setDecimals(2);
    hysteresis->setSingleStep(0.1);
    hysteresis->setSuffix(QStringLiteral(" div"));
    hysteresis->setValue(s.hysteresis);
    mode = named(new QComboBox(this), "mode", QStringLiteral("Mode"));
    mode->addItems({QStringLiteral("Auto"), QStringLiteral("Normal"), QStringLiteral("Single")});
    mode->setCurrentIndex(static_cast<int>(s.mode));
    fit_level();
    level->setValue(s.level);

    auto* form = new QFormLayout;
    const auto row = [&form, this](const QString& text, QWidget* w) {
        auto* label = new QLabel(text, this);
        label->setBuddy(w);
        form->addRow(label, w);
    };
    row(QStringLiteral("&Source:"), source);
    row(QStringLiteral("S&lope:"), slope);
    row(QStringLiteral("Le&vel:"), level);
    row(QStringLiteral("&Column:"), position);
    row(QStringLiteral("&Hysteresis:"), hysteresis);
    row(QStringLiteral("&Mode:"), mode);
    auto* note = new QLabel(
        QStringLiteral("Each frame is moved to put the first edge of the chosen slope through the "
                       "level on the column. Auto shows a frame without one as it came; Normal "
                       "shows only frames with one; Single stops, as SS does, at the first."),
        this);
    note->setWordWrap(true);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(on);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TriggerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TriggerDialog::reject);
    connect(source, &QComboBox::currentIndexChanged, this, [this] { fit_level(); });
    const auto enable = [this](bool checked) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{source, slope, level, position, hysteresis, mode})
            w->setEnabled(checked);
    };
    connect(on, &QCheckBox::toggled, this, enable);
    enable(on->isChecked());
}

void TriggerDialog::fit_level() {
    const float scale = source->currentIndex() == 0 ? panel_.Ch1_scale : panel_.Ch2_scale;
    const double unit = scale > 0 ? static_cast<double>(scale) : 0.02;
    const double volts = level->value();
    level->setDecimals(std::clamp(static_cast<int>(std::ceil(-std::log10(unit) - 1e-6)), 0, 6));
    level->setRange(-kLevelRangeDivisions * 50 * unit, kLevelRangeDivisions * 50 * unit);
    level->setSingleStep(unit);
    level->setValue(volts);
}

std::optional<TriggerSettings> TriggerDialog::settings() const {
    if (!on->isChecked())
        return std::nullopt;
    TriggerSettings s;
    s.source = source->currentIndex() == 0 ? TriggerSource::Ch1 : TriggerSource::Ch2;
    s.slope = slope->currentIndex() == 0 ? TriggerSlope::Rising : TriggerSlope::Falling;
    s.level = level->value();
    s.position = position->value() / 100.0;
    s.hysteresis = hysteresis->value();
    s.mode = static_cast<TriggerMode>(std::clamp(mode->currentIndex(), 0, 2));
    return s;
}

} // namespace orvane
