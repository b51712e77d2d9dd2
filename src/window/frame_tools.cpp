#include "window/frame_tools.h"

#include "core/files/sample_export.h"
#include "core/frame/frame.h"
#include "platform/file_names.h"
#include "platform/port_names.h"
#include "platform/text_file.h"
#include "window/analysis_windows.h"
#include "window/display_menu.h"
#include "window/help_window.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/limits_dialog.h"
#include "window/mask_dialog.h"
#include "window/orvane_form.h"
#include "window/panel_scroll.h"
#include "window/tool_window_keys.h"
#include "window/trend_window.h"
#include "window/trigger_dialog.h"
#include "window/window_place.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvane {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

void bring_up(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

// Keeps a menu entry's check mark on whether its window is on view, however it was closed, and
// the memory of where the window is and whether the user left it open.
class WindowWatch : public QObject {
  public:
    WindowWatch(QWidget* window, QAction* action, FrameTools& tools)
        : QObject(window), action_(action), tools_(tools) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            tools_.remember(w, true);
            break;
        // Only the user's closing forgets it: the main window's end takes it down without one.
        case QEvent::Close:
            tools_.remember(w, false);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (w->isVisible())
                tools_.remember_place(w);
            break;
        default:
            break;
        }
        // The menu may be gone first while the main window is taken down.
        if (action_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            action_->setChecked(event->type() == QEvent::Show);
        return false;
    }

  private:
    QPointer<QAction> action_;
    FrameTools& tools_;
};

// The analysis windows' object names, which are also their keys in the memory of places.
constexpr const char* kWindowNames[] = {"measurements", "spectrum", "xy"};

QAction* window_key(QWidget& window, QAction* action, const QKeySequence& keys) {
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
}

} // namespace

FrameTools::FrameTools(Orvane& window)
    : QObject(&window), places_path(QString::fromStdString(config_folder() + "/orvane.conf")),
      window_(window), menu_(new QMenu(&window)) {
    menu_->setObjectName(QStringLiteral("screen_menu"));
    // Each entry has a letter of its own, so that the keyboard reaches it in one stroke.
    copy_picture = menu_->addAction(QStringLiteral("&Copy picture"));
    save_picture = menu_->addAction(QStringLiteral("&Save picture..."));
    export_samples = menu_->addAction(QStringLiteral("&Export samples..."));
    menu_->addSeparator();
    measurements = menu_->addAction(QStringLiteral("&Measurements"));
    spectrum = menu_->addAction(QStringLiteral("S&pectrum"));
    xy = menu_->addAction(QStringLiteral("&XY"));
    trend = menu_->addAction(QStringLiteral("&Trend"));
    menu_->addSeparator();
    kept_frames = new KeptFrames(window, *this);
    kept_frames->add_actions(*menu_);
    display = new DisplayMenu(window, *menu_);
    trigger = menu_->addAction(QStringLiteral("Tr&igger..."));
    mask = menu_->addAction(QStringLiteral("Mas&k..."));
    menu_->addSeparator();
    help = menu_->addAction(QStringLiteral("He&lp"));
    about = menu_->addAction(QStringLiteral("&About Orvane"));

    for (QAction* a : {measurements, spectrum, xy, trend})
        a->setCheckable(true);
    window_key(window, measurements, QKeySequence(Qt::CTRL | Qt::Key_M));
    window_key(window, spectrum, QKeySequence(Qt::CTRL | Qt::Key_F));
    window_key(window, xy, QKeySequence(Qt::CTRL | Qt::Key_X));
    window_key(window, help, QKeySequence(Qt::Key_F1));

    exec_menu = [](QMenu& m, QPoint at) { m.exec(at); };
    exec_limits = [](LimitsDialog& dialog) { dialog.exec(); };
    exec_mask = [](MaskDialog& dialog) { dialog.exec(); };
    connect(mask, &QAction::triggered, this, [this] { mask_triggered(&window_); });
    show_notice = [this](const QString& title, const QString& text) {
        auto* box =
            new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, &window_);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->adjustSize();
        box->show();
        box->raise();
    };
    exec_trigger = [](TriggerDialog& d) { return d.exec() == QDialog::Accepted; };
    connect(trigger, &QAction::triggered, this, [this] {
        TriggerDialog dialog(window_.overlays().choices().trigger, window_.panel(), &window_);
        if (exec_trigger(dialog))
            choose_trigger(dialog.settings());
    });
    // What Normal and Single do not show is kept all the same, marked untriggered.
    connect(&window.overlays().trigger_stage(), &TriggerStage::frame_withheld, this,
            [this](const FramePtr& f) { kept_frames->frame_shown(*f); });

    connect(copy_picture, &QAction::triggered, this, [this] { copy_picture_triggered(); });
    connect(save_picture, &QAction::triggered, this, [this] { save_picture_triggered(); });
    connect(export_samples, &QAction::triggered, this, [this] { export_samples_triggered(); });
    connect(measurements, &QAction::triggered, this,
            [this](bool open) { toggle(measurements_window_, measurements, open); });
    connect(spectrum, &QAction::triggered, this,
            [this](bool open) { toggle(spectrum_window_, spectrum, open); });
    connect(xy, &QAction::triggered, this, [this](bool open) { toggle(xy_window_, xy, open); });
    connect(trend, &QAction::triggered, this, [this](bool open) { open_trend(open); });
    connect(help, &QAction::triggered, this, [this] { open_help(false); });
    connect(about, &QAction::triggered, this, [this] { open_help(true); });
    connect(&window, &Orvane::frame_shown, this, [this](const FramePtr& f) { frame_shown(*f); });
}

// Created on first use and kept: closing one only hides it.
template <typename W> void FrameTools::toggle(W*& w, QAction* action, bool open) {
    if (!open) {
        if (w)
            w->close();
        return;
    }
    if (!w) {
        w = new W(&window_);
        give_tool_window_keys(*w, window_keys());
        wire_menu(w);
        // Polished first: sizes taken before the style's would change as it is shown.
        w->ensurePolished();
        w->adjustSize();
        const bool remembered = places().contains(w->objectName() + QStringLiteral("/pos"));
        place(w);
        new WindowWatch(w, action, *this);
        bring_up(w);
        // The window frame's size is known only once it is on view.
        keep_on_screen(w);
        // Should the first frame's texts still change its size, placed again at that size, or
        // it could grow off the screen or over the main window. Only then: a window moved again
        // once its frame is up is put a title bar lower by some window managers.
        if (!remembered)
            QTimer::singleShot(0, w, [this, w, placed = w->size()] {
                if (w->layout())
                    w->layout()->activate();
                if (w->size() == placed)
                    return;
                place_tool(w);
                keep_on_screen(w);
            });
    }
    bring_up(w);
    follow_frame();
}

void FrameTools::open_help(bool about_page) {
    if (!help_window_) {
        help_window_ = new HelpWindow(&window_);
        give_tool_window_keys(*help_window_, window_keys());
        // Narrower where the screen leaves less room beside the main window, rather than over
        // the scope's controls.
        place_tool(help_window_, 400);
        bring_up(help_window_);
        keep_on_screen(help_window_);
    }
    bring_up(help_window_);
    if (about_page)
        help_window_->show_about();
    else
        help_window_->show_help();
}

FrameTools::~FrameTools() = default;

QSettings& FrameTools::places() {
    if (!places_)
        places_ = std::make_unique<QSettings>(places_path, QSettings::IniFormat);
    return *places_;
}

void FrameTools::remember(QWidget* w, bool open) {
    places().setValue(w->objectName() + QStringLiteral("/open"), open);
    if (open)
        remember_place(w);
}

void FrameTools::remember_place(QWidget* w) {
    // Their size is their own; only the place is the user's.
    places().setValue(w->objectName() + QStringLiteral("/pos"), w->pos());
}

void FrameTools::place(QWidget* w) {
    const QVariant saved = places().value(w->objectName() + QStringLiteral("/pos"));
    if (saved.canConvert<QPoint>())
        w->move(saved.toPoint());
    else
        place_tool(w);
    keep_on_screen(w);
}

void FrameTools::fit_to_screen(std::optional<QRect> area) {
    const QRect a = area ? *area : available();
    if (!a.isValid() || main_scroll_)
        return;
    const QScreen* screen = window_.QWidget::screen();
    const double scale = screen ? screen->devicePixelRatio() : 1;
    bool set = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&set);
    const QRect frame = window_.frameGeometry();
    const std::string text = too_big_for_screen(frame.size(), a.size(), scale, set ? factor : 1);
    if (text.empty())
        return;
    const QSize margins = frame.size() - window_.size();
    const int bar = window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize inside = scrolled_size(window_.size(), margins, a.size(), bar);
    main_scroll_ = scroll_controls(window_, bar);
    window_.resize(inside);
    window_.move(clamp_to(QRect(frame.topLeft(), inside + margins), a));
    // Told once: the same size on the same screen is the same news at every start.
    const QString told = QStringLiteral("%1x%2 on %3x%4 at %5")
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(a.width())
                             .arg(a.height())
                             .arg(scale);
    if (places().value(QStringLiteral("main/too_big")).toString() == told)
        return;
    places().setValue(QStringLiteral("main/too_big"), told);
    show_notice(QStringLiteral("Orvane"), qs(text));
}

void FrameTools::place_tool(QWidget* w, int narrowest) {
    const QRect a = available();
    if (!a.isValid())
        return;
    const QRect main = window_.frameGeometry();
    // Until a window has its frame, the main window's title bar and borders stand in for the
    // ones the window manager will give it, or it would end a title bar's height lower, and a
    // border wider, than placed.
    const QMargins m = frame_margins(w);
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    if (narrowest > 0) {
        const int width =
            std::min(width_beside(main, w->width() + frame.width(), a, narrowest), a.width());
        w->resize(std::max(width - frame.width(), w->minimumWidth()), w->height());
    }
    std::vector<QRect> taken;
    for (QWidget* other : std::initializer_list<QWidget*>{
             measurements_window_, spectrum_window_, xy_window_, trend_window_, help_window_,
             kept_frames ? kept_frames->history_window() : nullptr})
        if (other && other != w && other->isVisible())
            taken.push_back(other->frameGeometry());
    move_frame_to(w, place_tool_window(main, w->size() + frame, a, taken));
}

QMargins FrameTools::frame_margins(const QWidget* w) const {
    // Shown, a window may still have none: the window manager gives it a moment later.
    const QWidget* framed = w->frameGeometry() != w->geometry() ? w : &window_;
    const QRect outside = framed->frameGeometry();
    const QRect inside = framed->geometry();
    return {inside.left() - outside.left(), inside.top() - outside.top(),
            outside.right() - inside.right(), outside.bottom() - inside.bottom()};
}

void FrameTools::move_frame_to(QWidget* w, QPoint at) const {
    // Before it is up, and once Qt knows its frame, a window is moved by its frame. Up but not
    // yet framed, Qt moves its inside to the point: a title bar higher than asked, off the top
    // of the screen at its edge.
    const bool by_inside =
        w->testAttribute(Qt::WA_WState_Created) && w->frameGeometry() == w->geometry();
    if (by_inside) {
        const QMargins m = frame_margins(w);
        at += QPoint(m.left(), m.top());
    }
    w->move(at);
}

QRect FrameTools::available() const {
    const QScreen* screen = window_.QWidget::screen();
    return screen ? screen->availableGeometry() : QRect();
}

void FrameTools::keep_on_screen(QWidget* w) const {
    const QRect a = available();
    if (!a.isValid())
        return;
    // Not yet up, a window's place is its frame's corner; up, its inside's.
    const QRect frame = w->testAttribute(Qt::WA_WState_Created)
                            ? w->geometry().marginsAdded(frame_margins(w))
                            : QRect(w->pos(), w->size().grownBy(frame_margins(w)));
    if (const QPoint at = clamp_to(frame, a); at != frame.topLeft())
        move_frame_to(w, at);
}

void FrameTools::choose_trigger(const std::optional<TriggerSettings>& settings) {
    window_.set_trigger(settings);
    show_mask();
    places().setValue(QStringLiteral("trigger/choice"),
                      QString::fromStdString(settings ? trigger_name(*settings) : std::string()));
}

void FrameTools::restore_trigger() {
    const QString saved = places().value(QStringLiteral("trigger/choice")).toString();
    if (const auto settings = trigger_named(saved.toStdString()))
        window_.set_trigger(settings);
}

void FrameTools::restore_open_windows() {
    const std::pair<QAction*, const char*> windows[] = {
        {measurements, kWindowNames[0]}, {spectrum, kWindowNames[1]}, {xy, kWindowNames[2]}};
    for (const auto& [action, name] : windows)
        if (places().value(QLatin1String(name) + QStringLiteral("/open")).toBool() &&
            !action->isChecked())
            action->trigger();
}

QList<QAction*> FrameTools::window_keys() const {
    return {measurements, spectrum, xy, kept_frames ? kept_frames->history_action : nullptr, help};
}

void FrameTools::show_menu(QPoint global) {
    exec_menu(*menu_, global);
}

void FrameTools::frame_shown(const Frame& frame) {
    const std::string outside = watch_frame(frame);
    MaskWatch& m = window_.overlays().mask();
    const std::optional<MaskVerdict> masked =
        m.on() ? m.take(frame, window_.overlays().choices().trigger) : std::nullopt;
    kept_frames->frame_shown(frame, outside, masked);
    follow_frame(frame);
    if ((!outside.empty() && stop_at_failure_) ||
        (masked && masked->failed() && m.choice()->stop_at_failure))
        window_.acquisition().request_stop();
}

bool FrameTools::watching() const {
    return !watch_.limits().empty() ||
           (measurements_window_ && measurements_window_->shows_statistics()) ||
           (trend_window_ && trend_window_->isVisible());
}

void FrameTools::open_trend(bool open) {
    const bool first = !trend_window_;
    toggle(trend_window_, trend, open);
    if (!first || !trend_window_)
        return;
    // The kept frames, oldest first, measured at their own settings as the History shows them.
    const FrameHistory& h = kept_frames->history().history();
    for (std::size_t age = h.size(); age-- > 0;) {
        const HistoryEntry& e = h.newest(age);
        trend_window_->add_frame(e.arrival_ms, e.ch1(), e.ch2(), nullptr);
    }
}

void FrameTools::export_trend_triggered() {
    const std::string csv = trend_window_->csv();
    const SaveRequest request{
        QStringLiteral("Export trend"), QStringLiteral("CSV file (*.csv)"), QStringLiteral("csv"),
        proposed_name(window_.shown_frame(), QStringLiteral("csv"), QStringLiteral("-trend"))};
    const std::optional<QString> path = choose_save(trend_window_, request);
    if (!path || path->isEmpty())
        return;
    save(request.title, *path, csv);
}

std::string FrameTools::watch_frame(const Frame& frame) {
    if (!watching())
        return {};
    const FrameWatch::Verdict v = watch_.take(frame, window_.math_shown());
    if (!v.counted)
        return {};
    if (trend_window_ && trend_window_->isVisible())
        trend_window_->add_frame(frame.as_received().arrival_ms, v.ch1, v.ch2,
                                 v.math ? &*v.math : nullptr);
    broken_ = v.broken;
    std::string outside;
    for (const MeasurementLimit* l : v.broken)
        outside += (outside.empty() ? "" : ", ") + l->text;
    return outside;
}

void FrameTools::show_watch(bool changed) {
    if (measurements_window_ && measurements_window_->isVisible() && (changed || watching()))
        measurements_window_->show_watch(watch_, broken_, window_.math_shown().has_value());
    if (changed || window_.overlays().mask().on())
        show_mask();
}

void FrameTools::set_limits(std::vector<MeasurementLimit> limits, bool stop_at_failure) {
    broken_.clear();
    watch_.set_limits(std::move(limits));
    stop_at_failure_ = stop_at_failure;
    show_watch(true);
}

void FrameTools::set_mask(std::optional<MaskChoice> choice) {
    window_.overlays().mask().set(std::move(choice));
    window_.redraw_screen();
    window_.describe_screen();
    show_mask();
}

void FrameTools::mask_triggered(QWidget* over) {
    ScreenOverlays& o = window_.overlays();
    std::optional<MaskSource> reference;
    if (const std::optional<WaveformSnapshot>& r = o.reference_snapshot()) {
        const ScreenTraces traces = o.reference()->traces;
        reference =
            MaskSource{decode_counts(r->Rx_data), r->panel, o.reference_name().toStdString(),
                       traces.shows_ch1(), traces.shows_ch2()};
    }
    // As it is shown: a mean is aligned already, and the trigger finds its edge where it stands.
    std::optional<MaskSource> shown;
    QString shown_why;
    const Frame& f = window_.shown_frame();
    if (f.reply() == Frame::Reply::Whole) {
        const QString at =
            f.arrival_ms > 0
                ? QDateTime::fromMSecsSinceEpoch(f.arrival_ms).toString(QStringLiteral("HH:mm:ss"))
                : QString();
        const std::string name = f.source.isEmpty() ? "the frame of " + at.toStdString()
                                                    : QFileInfo(f.source).fileName().toStdString();
        shown = MaskSource{f.raw, f.panel, name, f.traces.shows_ch1(), f.traces.shows_ch2()};
    } else {
        shown_why = QStringLiteral("The screen shows no whole frame");
    }
    MaskDialog dialog(o.mask().choice(), reference, shown, shown_why, o.choices().trigger, over);
    dialog.choose_file = [this](QWidget*) -> std::optional<QString> {
        CommonDialog& d = window_.CommonDialog1;
        d.ShowOpen();
        if (d.FileName.isEmpty())
            return std::nullopt;
        return d.FileName;
    };
    exec_mask(dialog);
    if (dialog.result() == QDialog::Accepted)
        set_mask(dialog.choice());
}

void FrameTools::show_mask() {
    if (!measurements_window_ || !measurements_window_->isVisible())
        return;
    const MaskWatch& m = window_.overlays().mask();
    if (!m.on()) {
        measurements_window_->show_mask({}, false, {});
        return;
    }
    const MaskCounts& c = m.counts();
    QString tip = QStringLiteral("Mask from %1, %2 div either side")
                      .arg(qs(m.choice()->name))
                      .arg(m.choice()->tolerance);
    if (!c.last_outside.empty())
        tip += QStringLiteral("; the last frame outside it: ") + qs(c.last_outside);
    measurements_window_->show_mask(
        qs(mask_counts_text(c, window_.overlays().choices().trigger.has_value())), c.failed > 0,
        tip);
}

void FrameTools::limits_triggered() {
    LimitsDialog dialog(watch_.limits(), stop_at_failure_, measurements_window_);
    exec_limits(dialog);
    if (dialog.result() == QDialog::Accepted)
        set_limits(dialog.limits(), dialog.stop_at_failure());
}

void FrameTools::frame_shown() {
    frame_shown(window_.shown_frame());
}

void FrameTools::follow_frame() {
    follow_frame(window_.shown_frame());
}

// Nothing is worked out for a closed window, nor for one that shows this frame with these
// settings already, so the cycle pays only for what changed on view.
void FrameTools::follow_frame(const Frame& frame) {
    bool m = measurements_window_ && measurements_window_->isVisible();
    bool s = spectrum_window_ && spectrum_window_->isVisible();
    bool x = xy_window_ && xy_window_->isVisible();
    if (!m && !s && !x)
        return;
    if (m) {
        const std::string note = frame_note(frame);
        measurements_window_->show_note(
            note.empty() ? QString() : QChar(note[0]).toUpper() + qs(note.substr(1)));
    }
    // An empty read is no frame: measured, it would read as a clipped flat line. Each window
    // keeps the last real one.
    if (frame.source.isEmpty() && frame.reply() == Frame::Reply::Empty)
        return;
    // The trace settings as they stand, as for the frame's samples.
    const ScreenTraces traces = window_.screen_traces();
    // Each window by what it reads, at the scales the frame was made with, whatever a click
    // changed since: the measurements both channels, the spectrum the channels the mode shows,
    // XY the rows at their positions.
    const FrameCounts& counts = frame.raw;
    ScreenTraces mode_only;
    mode_only.mode = traces.mode;
    ScreenTraces positions_only = traces;
    positions_only.mode = DisplayMode::Alt;
    const auto follows = [](bool visible, std::optional<ShownWith>& shown, ShownWith now) {
        if (!visible || shown == now)
            return false;
        shown = std::move(now);
        return true;
    };
    m = follows(m, measurements_shown_, {counts, frame.panel, {}, window_.math_shown()});
    s = follows(s, spectrum_shown_, {counts, frame.panel, mode_only, {}});
    x = follows(x, xy_shown_, {counts, frame.panel, positions_only, {}});
    if (m || s) {
        const FrameSamples f = frame.samples();
        if (m)
            measurements_window_->show_frame(f, window_.math_shown());
        if (s)
            spectrum_window_->show_frame(f, traces.shows_ch1(), traces.shows_ch2());
    }
    if (x)
        xy_window_->show_frame(frame.rows, traces.Vposch1, traces.Vposch2,
                               {frame.panel.Ch1_scale, frame.panel.Ch1_vdiv_str},
                               {frame.panel.Ch2_scale, frame.panel.Ch2_vdiv_str});
    show_watch();
}

std::string FrameTools::frame_source(const Frame& frame) const {
    const QString& source = frame.source;
    if (!source.isEmpty())
        return "waveform file " + file_system_name(source).toStdString();
    const MSComm& port = window_.acquisition().port();
    return "COM" + std::to_string(port.CommPort()) + " (" + port.DeviceName() + ")";
}

std::string FrameTools::frame_source() const {
    return frame_source(window_.shown_frame());
}

QString FrameTools::proposed_name(const Frame& frame, const QString& suffix,
                                  const QString& tail) const {
    const QString& source = frame.source;
    if (!source.isEmpty()) {
        const QFileInfo loaded(source);
        return loaded.dir().filePath(loaded.completeBaseName() + tail + u'.' + suffix);
    }
    return QStringLiteral("orvane-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + tail + u'.' +
           suffix;
}

void FrameTools::wire_menu(AnalysisWindow* w) {
    connect(w->copy_picture, &QAction::triggered, this,
            [w] { QGuiApplication::clipboard()->setImage(w->picture()); });
    connect(w->save_picture, &QAction::triggered, this,
            [this, w] { save_picture_of(w, w->picture(), u'-' + w->objectName()); });
}

void FrameTools::wire_menu(MeasurementsWindow* w) {
    wire_menu(static_cast<AnalysisWindow*>(w));
    connect(w->copy, &QAction::triggered, this,
            [w] { QGuiApplication::clipboard()->setText(w->copied_text()); });
    connect(w->limits, &QAction::triggered, this, [this] { limits_triggered(); });
    connect(w->mask, &QAction::triggered, this, [this, w] { mask_triggered(w); });
    // On the value the table's current cell holds, the first one without a current cell.
    connect(w->trend, &QAction::triggered, this, [this, w] {
        open_trend(true);
        const QTableWidget* table = w->table();
        if (trend_window_ && table->currentRow() >= 0 && table->currentColumn() >= 0)
            trend_window_->choose({static_cast<StatisticsTrace>(table->currentColumn()),
                                   static_cast<std::size_t>(table->currentRow())});
    });
    // Turned on, the statistics start from the next frame.
    connect(w->statistics, &QAction::toggled, this, [this](bool on) {
        if (on)
            watch_.set_window(watch_.window());
        show_watch(true);
    });
    connect(w->reset, &QPushButton::clicked, this, [this] {
        watch_.reset();
        window_.overlays().mask().reset();
        broken_.clear();
        show_watch(true);
    });
    connect(w->over, &QSpinBox::valueChanged, this, [this](int n) {
        if (n == 1 || static_cast<std::size_t>(n) == watch_.window())
            return;
        watch_.set_window(static_cast<std::size_t>(n));
        show_watch(true);
    });
}

void FrameTools::wire_menu(SpectrumWindow* w) {
    wire_menu(static_cast<AnalysisWindow*>(w));
    connect(w->copy, &QAction::triggered, this,
            [this, w] { QGuiApplication::clipboard()->setText(qs(w->csv(frame_source()))); });
    connect(w->export_spectrum, &QAction::triggered, this, [this] { export_spectrum_triggered(); });
    keep_option(w->logarithmic, QStringLiteral("spectrum/logarithmic"));
}

void FrameTools::wire_menu(TrendWindow* w) {
    wire_menu(static_cast<AnalysisWindow*>(w));
    connect(w->export_trend, &QAction::triggered, this, [this] { export_trend_triggered(); });
}

void FrameTools::wire_menu(XyWindow* w) {
    wire_menu(static_cast<AnalysisWindow*>(w));
    // Centred unless the user chose otherwise: at the screen's own places (CH1 at 200, CH2 at
    // 400) the figure's middle lies two divisions right of the centre and two below it, half
    // off the plot.
    keep_option(w->centred, QStringLiteral("xy/centred"), true);
}

void FrameTools::keep_option(QAction* option, const QString& key, bool on_by_default) {
    option->setChecked(places().value(key, on_by_default).toBool());
    connect(option, &QAction::toggled, this, [this, key](bool on) { places().setValue(key, on); });
}

void FrameTools::export_spectrum_triggered() {
    // What is on view now is what is written, whatever comes while the dialog is open.
    const std::string csv = spectrum_window_->csv(frame_source());
    const SaveRequest request{
        QStringLiteral("Export spectrum"), QStringLiteral("CSV file (*.csv)"),
        QStringLiteral("csv"),
        proposed_name(window_.shown_frame(), QStringLiteral("csv"), QStringLiteral("-spectrum"))};
    const std::optional<QString> path = choose_save(spectrum_window_, request);
    if (!path || path->isEmpty())
        return;
    save(request.title, *path, csv,
         csv.empty() ? "the display mode shows no channel" : std::string());
}

void FrameTools::save(const QString& what, const QString& path, const std::string& bytes,
                      const std::string& why_none) {
    const std::string why = why_none.empty() ? write_file_replacing(path, bytes) : why_none;
    if (!why.empty())
        window_.tell(what, QStringLiteral("Could not save %1: %2")
                               .arg(QFileInfo(path).absoluteFilePath(), qs(why)));
}

void FrameTools::copy_picture_triggered() {
    QGuiApplication::clipboard()->setImage(window_.screen_picture());
}

void FrameTools::save_picture_triggered() {
    // The screen's own image: exactly what is shown, pixel for pixel.
    save_picture_of(&window_, window_.screen_picture(), {});
}

void FrameTools::save_picture_of(QWidget* parent, const QImage& shown, const QString& tail) {
    // A copy of its own: the screen draws the frames that come during the dialog into its image.
    const QImage picture = shown.copy();
    const QString title = QStringLiteral("Save picture");
    const std::optional<QString> path =
        choose_save(parent, {title, QStringLiteral("PNG image (*.png)"), QStringLiteral("png"),
                             proposed_name(window_.shown_frame(), QStringLiteral("png"), tail)});
    if (!path || path->isEmpty())
        return;
    save(title, *path, png_bytes(picture));
}

void FrameTools::export_samples_triggered() {
    // The frame on the screen now, whatever comes while the dialog is open, with the settings it
    // was made with.
    const FramePtr frame = window_.shown_frame_ptr();
    const std::optional<MathOp> math = window_.math_shown();
    const std::string source = frame_source(*frame);
    const SaveRequest request =
        export_samples_request(proposed_name(*frame, QStringLiteral("csv")));
    const std::optional<QString> path = choose_save(&window_, request);
    if (!path || path->isEmpty())
        return;
    const PanelSettings& p = frame->panel;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ExportHeader header{source, now.toString(Qt::ISODate).toStdString(), p.Ch1_vdiv_str,
                              p.Ch2_vdiv_str, p.Tbase_str};
    const SampleFile file =
        sample_file(path->toStdString(), frame->samples(), header, now.toSecsSinceEpoch(), math);
    save(request.title, *path, file.bytes, file.why);
}

} // namespace orvane
