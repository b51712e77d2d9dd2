// What each control says about itself: a tooltip with what it does and its key, and a name for
// screen readers (most options have no caption of their own; the words beside them are labels).

#include "core/panel/front_panel.h"
#include "core/texts/spoken_texts.h"
#include "window/accessible_roles.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/orvane_form.h"
#include "window/screen_view.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <utility>

namespace orvane {

namespace {

void describe(QWidget* w, const QString& name, const QString& tip) {
    w->setAccessibleName(name);
    w->setToolTip(tip);
}

QString qs(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())).simplified();
}

} // namespace

void Orvane::describe_controls() {
    install_accessible_roles();
    // The groups have no caption of their own: the words over them are labels.
    const std::pair<QGroupBox*, const char*> groups[] = {
        {DispFrame, "Display mode"},      {AttenCh1Frame, "CH1 volts/div"},
        {AttenCh2Frame, "CH2 volts/div"}, {InmodeCh1Frame, "CH1 coupling"},
        {InmodeCh2Frame, "CH2 coupling"}, {TbaseFrame, "Time base"}};
    for (const auto& [group, name] : groups)
        group->setAccessibleName(QString::fromLatin1(name));

    screen_view->setAccessibleName(QStringLiteral("Screen"));
    describe_screen();

    describe(Mode_CH1, QStringLiteral("Display CH1"), QStringLiteral("Display CH1 only"));
    describe(Mode_ALT, QStringLiteral("Display ALT"),
             QStringLiteral("Display CH1 and CH2 alternately"));
    describe(Mode_CH2, QStringLiteral("Display CH2"), QStringLiteral("Display CH2 only"));

    for (size_t i = 0; i < kVdivRows.size(); ++i) {
        const QString volts = qs(kVdivRows[i].label);
        describe(option_control(PanelGroup::Ch1_vdiv, static_cast<int>(i)),
                 QStringLiteral("CH1 %1/div").arg(volts),
                 QStringLiteral("CH1 sensitivity: %1 per division").arg(volts));
        describe(option_control(PanelGroup::Ch2_vdiv, static_cast<int>(i)),
                 QStringLiteral("CH2 %1/div").arg(volts),
                 QStringLiteral("CH2 sensitivity: %1 per division").arg(volts));
    }
    static constexpr const char* kCouplings[3] = {"DC", "GND", "AC"};
    for (size_t i = 0; i < kInmodeRows.size(); ++i) {
        const QString coupling = QString::fromLatin1(kCouplings[i]);
        describe(option_control(PanelGroup::Ch1_inmode, static_cast<int>(i)),
                 QStringLiteral("CH1 %1").arg(coupling),
                 QStringLiteral("CH1 input coupling: %1").arg(coupling));
        describe(option_control(PanelGroup::Ch2_inmode, static_cast<int>(i)),
                 QStringLiteral("CH2 %1").arg(coupling),
                 QStringLiteral("CH2 input coupling: %1").arg(coupling));
    }
    for (size_t i = 0; i < kTbaseRows.size(); ++i) {
        const QString time = qs(kTbaseRows[i].label);
        describe(option_control(PanelGroup::Tbase, static_cast<int>(i)),
                 QStringLiteral("Time base %1/div").arg(time),
                 QStringLiteral("Time base: %1 per division").arg(time));
    }

    // A bar's tooltip is its name and the keys that move it, which follow its direction.
    const std::pair<QScrollBar*, const char*> bars[] = {
        {Vposch1, "CH1 position"},        {Vposch2, "CH2 position"},
        {VScroll1, "Cursor dV1 (upper)"}, {VScroll2, "Cursor dV2 (lower)"},
        {HScroll1, "Cursor dT1 (left)"},  {HScroll2, "Cursor dT2 (right)"}};
    for (const auto& [bar, text] : bars) {
        const QString name = QString::fromLatin1(text);
        describe(bar, name,
                 name + (bar->orientation() == Qt::Vertical
                             ? QStringLiteral(": drag, or Up/Down")
                             : QStringLiteral(": drag, or Left/Right")));
        connect(bar, &QScrollBar::valueChanged, this, [this] { describe_positions(); });
    }
    describe_positions();

    // The keys of the buttons and run modes are added by the keyboard's set-up.
    describe(Load_data, QStringLiteral("Load"), QStringLiteral("Load a saved waveform file"));
    describe(Save_data, QStringLiteral("Save"),
             QStringLiteral("Save the shown waveform and settings"));
    // The port button's tooltip changes to name the device once a port is chosen.
    describe(Comport,
             QString::fromStdString(port_button_name(Comport->text().toStdString(), false)),
             QStringLiteral("Serial port: choose the port number"));
    describe(One_shoot, QStringLiteral("Single shot (SS)"),
             QStringLiteral("SS: stop the automatic sweeps; SNG then takes one frame"));
    describe(Auto_run, QStringLiteral("Auto run (AR)"),
             QStringLiteral("AR: take frames one after another"));
    describe(Single_swp, QStringLiteral("Single sweep (SNG)"),
             QStringLiteral("SNG: take one frame now"));
}

// So that a picture of an averaged or overlaid screen is never taken for a raw one.
void Orvane::describe_screen() {
    QString tip =
        QStringLiteral("Screen: click to show or hide the cursors and their readouts; right-click "
                       "for pictures, samples, measurements, spectrum, XY and the display");
    if (const std::string on = overlays_.text(); !on.empty())
        tip += QStringLiteral("\n\nDrawn with the live frame:\n") + QString::fromStdString(on);
    said_averaged_ = frame_ && frame_->averaged > 0;
    if (said_averaged_)
        tip += QStringLiteral("\nThe frame shown is the ") +
               QString::fromStdString(frame_note(*frame_));
    if (frame_tools && frame_tools->kept_frames)
        if (const QString stop = frame_tools->kept_frames->stop_status(); !stop.isEmpty())
            tip += QStringLiteral("\n\n") + stop;
    const std::string trigger = trigger_text();
    if (!trigger.empty())
        tip += QStringLiteral("\n\n") + QString::fromStdString(trigger);
    // The band is drawn dim: a reader who cannot see it is told it is there, and how it went.
    if (const MaskWatch& m = overlays_.mask(); m.on())
        tip += QStringLiteral("\n\n") +
               QString::fromStdString(mask_state_text(*m.choice(), m.counts(),
                                                      overlays_.choices().trigger.has_value()));
    if (tip != screen_view->toolTip())
        screen_view->setToolTip(tip);
    if (trigger != spoken_trigger_) {
        spoken_trigger_ = trigger;
        speak_screen();
    }
}

std::string Orvane::trigger_text() const {
    const auto& settings = overlays_.choices().trigger;
    if (!settings)
        return {};
    const TriggerSettings& s = *settings;
    std::string text = trigger_state_text(s, source_scale(s, panel()),
                                          frame_->triggered() && frame_->trigger->settings == s);
    if (const int withheld = overlays_.trigger_stage().withheld(); withheld > 0)
        text += "; " + std::to_string(withheld) + " untriggered " +
                (withheld == 1 ? "frame" : "frames") + " not shown";
    return text;
}

void Orvane::speak_screen() {
    std::string spoken = spoken_readouts_text_;
    if (!spoken_trigger_.empty())
        spoken += (spoken.empty() ? "" : ". ") + spoken_trigger_;
    set_description(screen_view, QString::fromStdString(spoken));
}

void Orvane::describe_readouts(const ScreenLayer& layer) {
    if (SpokenReadouts now{layer.Info_on, layer.texts}; now != spoken_readouts_) {
        spoken_readouts_text_ = readouts_spoken(layer.Info_on, layer.texts);
        speak_screen();
        spoken_readouts_ = std::move(now);
    }
    // The volts and seconds of the cursors follow the settings the frame is drawn with.
    describe_positions();
}

void Orvane::describe_positions() {
    const SpokenPositions now{{Vposch1->value(), Vposch2->value(), VScroll1->value(),
                               VScroll2->value(), HScroll1->value(), HScroll2->value()},
                              panel().Ch1_scale,
                              panel().Ch2_scale,
                              panel().Tbase_scale};
    if (now == spoken_positions_)
        return;
    spoken_positions_ = now;
    const auto say = [](QScrollBar* bar, const std::string& text) {
        set_description(bar, QString::fromStdString(text));
    };
    const auto& [vpos1, vpos2, dv1, dv2, dt1, dt2] = now.values;
    say(Vposch1, position_spoken(1, vpos1, now.ch1_scale));
    say(Vposch2, position_spoken(2, vpos2, now.ch2_scale));
    say(VScroll1, volt_cursor_spoken(1, dv1, now.ch1_scale, now.ch2_scale));
    say(VScroll2, volt_cursor_spoken(2, dv2, now.ch1_scale, now.ch2_scale));
    say(HScroll1, time_cursor_spoken(1, dt1, now.tbase_scale));
    say(HScroll2, time_cursor_spoken(2, dt2, now.tbase_scale));
}

void Orvane::describe_run_mode(const QString& why) {
    for (QRadioButton* b : {Auto_run, One_shoot})
        set_description(b, why);
}

} // namespace orvane
