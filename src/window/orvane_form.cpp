// Construction of the main window, control by control, at the geometry the instrument's users
// know; nothing moves when the window is resized.

#include "window/orvane_form.h"

#include "core/panel/front_panel.h"
#include "window/caption_fit.h"
#include "window/com_sel_form.h"
#include "window/frame_tools.h"
#include "window/panel_style.h"
#include "window/screen_view.h"
#include "window/twips.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOption>

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

// Height and width of the coupling options' indicator: the shorter ones are 12 px high.
constexpr int kCouplingIndicator = 10;

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

template <typename W> W* place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twips_rect(left, top, width, height));
    return w;
}

QGroupBox* frame(QWidget* parent, const char* name, const char* caption, int l, int t, int w,
                 int h) {
    auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
    box->setFlat(false);
    return place(box, name, l, t, w, h);
}

QRadioButton* radio(QWidget* parent, std::string_view name, const char* caption, int l, int t,
                    int w, int h) {
    auto* r = new QRadioButton(QString::fromLatin1(caption), parent);
    r->setObjectName(qs(name));
    r->setGeometry(twips_rect(l, t, w, h));
    return r;
}

QLabel* label(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
    return place(new QLabel(QString::fromLatin1(caption), parent), name, l, t, w, h);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int l, int t, int w,
                    int h) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setAutoDefault(false);
    return place(b, name, l, t, w, h);
}

QScrollBar* scroll_bar(QWidget* parent, Qt::Orientation o, const char* name, int l, int t, int w,
                       int h, int min, int max, int small_change, int large_change, int value) {
    auto* s = new QScrollBar(o, parent);
    s->setRange(min, max);
    s->setSingleStep(small_change);
    s->setPageStep(large_change);
    s->setValue(value);
    s->setFocusPolicy(Qt::StrongFocus);
    return place(s, name, l, t, w, h);
}

QButtonGroup* group_of(QWidget* owner, std::initializer_list<QRadioButton*> options) {
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (QRadioButton* r : options)
        group->addButton(r, id++);
    return group;
}

QButtonGroup* group_of(QWidget* owner, const std::vector<QRadioButton*>& options) {
    auto* group = new QButtonGroup(owner);
    for (size_t i = 0; i < options.size(); ++i)
        group->addButton(options[i], static_cast<int>(i));
    return group;
}

// Every front-panel option, in the order the options are made: its group and row, its place in
// its group's frame, in twips, and its tab position. The option's name comes from its row.
struct OptionBinding {
    PanelGroup group;
    int row;
    int left, top, width, height;
    int tab;
};
constexpr int kVdivTop = 240, kVdivPitch = 240;
constexpr OptionBinding kOptionBindings[] = {
    {PanelGroup::Mode, 1, 840, 190, 255, 255, 54},
    {PanelGroup::Mode, 0, 120, 190, 255, 255, 55},
    {PanelGroup::Mode, 2, 1560, 190, 255, 255, 56},
#define ORVANE_VDIV_ROW(i)                                                                         \
    {PanelGroup::Ch1_vdiv, i, 120, kVdivTop + kVdivPitch * (i), 255, 255, 3 + (i)}, {              \
        PanelGroup::Ch2_vdiv, i, 240, kVdivTop + kVdivPitch*(i), 255, 255, 12 + (i)                \
    }
    ORVANE_VDIV_ROW(0),
    ORVANE_VDIV_ROW(1),
    ORVANE_VDIV_ROW(2),
    ORVANE_VDIV_ROW(3),
    ORVANE_VDIV_ROW(4),
    ORVANE_VDIV_ROW(5),
    ORVANE_VDIV_ROW(6),
    ORVANE_VDIV_ROW(7),
#undef ORVANE_VDIV_ROW
    // DC, GND, AC top to bottom; the AC radio of CH1 and the GND radio of CH2 are shorter.
    {PanelGroup::Ch1_inmode, 0, 120, 240, 255, 255, 30},
    {PanelGroup::Ch1_inmode, 1, 120, 480, 255, 255, 31},
    {PanelGroup::Ch1_inmode, 2, 120, 720, 255, 180, 34},
    {PanelGroup::Ch2_inmode, 0, 240, 240, 255, 255, 32},
    {PanelGroup::Ch2_inmode, 1, 240, 480, 255, 180, 33},
    {PanelGroup::Ch2_inmode, 2, 240, 720, 255, 255, 35},
    {PanelGroup::Tbase, 0, 240, 240, 255, 255, 52},
    {PanelGroup::Tbase, 1, 840, 240, 255, 255, 42},
    {PanelGroup::Tbase, 2, 1440, 240, 255, 255, 43},
    {PanelGroup::Tbase, 3, 2040, 240, 255, 255, 44},
    {PanelGroup::Tbase, 4, 2640, 240, 255, 255, 45},
    {PanelGroup::Tbase, 5, 3240, 240, 255, 255, 46},
    {PanelGroup::Tbase, 6, 3840, 240, 255, 255, 47},
    {PanelGroup::Tbase, 7, 4440, 240, 255, 255, 48},
    {PanelGroup::Tbase, 8, 5040, 240, 255, 255, 51},
};

// Runs `handler(id)` whenever an option of the group becomes the selected one, whether the
// user or the program selected it; re-selecting the selected one changes nothing and runs
// nothing.
template <typename F> void on_selected(QButtonGroup* group, QObject* context, F handler) {
    QObject::connect(group, &QButtonGroup::idToggled, context, [handler](int id, bool checked) {
        if (checked)
            handler(id);
    });
}

} // namespace

Orvane::Orvane(std::unique_ptr<MSComm> port, QWidget* parent)
    : QWidget(parent), CommonDialog1(this), settings_path(QStringLiteral("orvane.txt")),
      acquisition_(std::make_unique<Acquisition>(std::move(port))) {
    setObjectName(QStringLiteral("Orvane"));
    resize(px(10110), px(7215));
    build_controls();
    (new PanelStyle(this))->apply_to(this);
    // The captions' places come from the style's indicators, their fonts from those places.
    place_frame_captions();
    const CaptionGroup volts(row_labels_.begin(), row_labels_.begin() + 8);
    const CaptionGroup couplings(row_labels_.begin() + 8, row_labels_.end());
    fit_captions(this, {volts, couplings, CaptionGroup(mode_captions.begin(), mode_captions.end()),
                        CaptionGroup(tbase_captions.begin(), tbase_captions.end())});
    connect_handlers();
    // What the windows that follow the frame show before the first one comes.
    frame_ = std::make_shared<const Frame>(decoded_frame({}, panel(), screen_traces()));
    // The tooltips first: the keyboard adds each shortcut to its control's tooltip.
    describe_controls();
    set_up_keyboard();

    Acquisition& a = *acquisition_;
    a.panel_now = [this] { return PanelNow{panel(), model_.options(), screen_traces()}; };
    a.between_request_and_read = [this] { int_Greed(); };
    // As a click on SS: the run mode changes and its handler stops the timer, so no further frame
    // is asked for; in SS already nothing changes.
    connect(&a, &Acquisition::stopped, this, [this] { select(One_shoot); });
    connect(&a, &Acquisition::port_state_changed, this, [this] { show_port_state(); });
    // The trigger first: averaging and every stage put in later take the aligned frames.
    overlays_.trigger_stage().stop = [&a] { a.request_stop(); };
    // The cycle put the graticule back before its read: the last frame shown is drawn again.
    connect(&overlays_.trigger_stage(), &TriggerStage::nothing_handed_on, this,
            [this] { draw_shown_frame(false); });
    stages_.push_back(&overlays_.trigger_stage());
    stages_.push_back(&overlays_.averaging_stage());
    connect_stages();

    show_modal = [](Com_sel& dialog) { dialog.exec(); };
    show_message = [this](const QString& title, const QString& text) {
        QMessageBox::warning(this, title, text);
    };
}

Orvane::~Orvane() {
    acquisition_->quit();
    delete com_sel_;
}

void Orvane::build_controls() {
    std::vector<std::pair<int, QWidget*>> tabs;

    screen_view = new ScreenView(screen, this);
    screen_view->setObjectName(QStringLiteral("screen"));
    screen_view->setGeometry(twips_rect(120, 120, 7815, 6255));
    tabs.emplace_back(1, screen_view);

    const auto frame_of = [this](PanelGroup g) -> QWidget* {
        switch (g) {
        case PanelGroup::Mode:
            return DispFrame;
        case PanelGroup::Ch1_vdiv:
            return AttenCh1Frame;
        case PanelGroup::Ch2_vdiv:
            return AttenCh2Frame;
        case PanelGroup::Ch1_inmode:
            return InmodeCh1Frame;
        case PanelGroup::Ch2_inmode:
            return InmodeCh2Frame;
        case PanelGroup::Tbase:
            return TbaseFrame;
        }
        return nullptr;
    };
    // The options of `groups`, as the binding table places them, each in its group's frame; `then`
    // runs after each one is made.
    const auto make_options = [&](std::initializer_list<PanelGroup> groups, auto then) {
        for (const OptionBinding& b : kOptionBindings) {
            if (std::find(groups.begin(), groups.end(), b.group) == groups.end())
                continue;
            QRadioButton* r = radio(frame_of(b.group), panel_option_name(b.group, b.row), "",
                                    b.left, b.top, b.width, b.height);
            auto& group = options_[static_cast<size_t>(b.group)];
            group.resize(kPanelGroupSizes[static_cast<size_t>(b.group)]);
            group[static_cast<size_t>(b.row)] = r;
            tabs.emplace_back(b.tab, r);
            then(b);
        }
    };
    const auto nothing = [](const OptionBinding&) {};

    DispFrame = frame(this, "DispFrame", "", 8040, 120, 1935, 495);
    make_options({PanelGroup::Mode}, nothing);
    Mode_CH1 = option_control(PanelGroup::Mode, 0);
    Mode_ALT = option_control(PanelGroup::Mode, 1);
    Mode_CH2 = option_control(PanelGroup::Mode, 2);
    mode_captions = {new QLabel(QStringLiteral("CH1"), DispFrame),
                     new QLabel(QStringLiteral("ALT"), DispFrame),
                     new QLabel(QStringLiteral("CH2"), DispFrame)};

    AttenCh1Frame = frame(this, "AttenCh1Frame", "", 8040, 600, 615, 2295);
    AttenCh2Frame = frame(this, "AttenCh2Frame", "", 9360, 600, 615, 2295);
    make_options({PanelGroup::Ch1_vdiv, PanelGroup::Ch2_vdiv}, nothing);

    struct LabelRow {
        const char* name;
        const char* caption;
        int left, top, width, height;
    };
    static constexpr LabelRow kRowLabels[] = {
        {"Label2", "25mV", 8760, 840, 615, 255},   {"Label3", "50mV", 8760, 1080, 495, 255},
        {"Label4", "0.1 V", 8775, 1320, 495, 255}, {"Label5", "0.2 V", 8775, 1560, 495, 255},
        {"Label6", "0.5 V", 8775, 1800, 495, 255}, {"Label7", "1 V", 8880, 2040, 495, 255},
        {"Label8", "2 V", 8880, 2280, 495, 255},   {"Label9", "5 V", 8880, 2520, 495, 255},
        {"Label10", "DC", 8865, 5520, 375, 255},   {"Label11", "GND", 8805, 5760, 495, 255},
        {"Label12", "AC", 8880, 6000, 375, 255},
    };
    for (const LabelRow& l : kRowLabels)
        row_labels_.push_back(label(this, l.name, l.caption, l.left, l.top, l.width, l.height));

    InmodeCh1Frame = frame(this, "InmodeCh1Frame", "", 8040, 5280, 615, 1095);
    InmodeCh2Frame = frame(this, "InmodeCh2Frame", "", 9360, 5280, 615, 1095);
    // The whole column gets an indicator that fits the shorter ones, so that none is cut and
    // the three stay alike.
    make_options({PanelGroup::Ch1_inmode, PanelGroup::Ch2_inmode}, [this](const OptionBinding& b) {
        option_control(b.group, b.row)->setProperty(kIndicatorSizeProperty, kCouplingIndicator);
    });

    Vposch1 =
        scroll_bar(this, Qt::Vertical, "Vposch1", 8040, 3000, 615, 1695, 100, 500, 2, 50, 200);
    Vposch2 =
        scroll_bar(this, Qt::Vertical, "Vposch2", 9360, 3000, 615, 1695, 100, 500, 2, 50, 400);
    VScroll1 = scroll_bar(this, Qt::Vertical, "VScroll1", 8760, 3000, 495, 735, 0, 400, 1, 24, 0);
    VScroll2 = scroll_bar(this, Qt::Vertical, "VScroll2", 8760, 3960, 495, 735, 0, 400, 1, 24, 400);
    HScroll1 = scroll_bar(this, Qt::Horizontal, "HScroll1", 8040, 4800, 855, 495, 0, 499, 1, 24, 0);
    HScroll2 =
        scroll_bar(this, Qt::Horizontal, "HScroll2", 9120, 4800, 855, 495, 0, 500, 1, 24, 500);
    tabs.insert(tabs.end(), {{39, Vposch1},
                             {40, Vposch2},
                             {61, VScroll1},
                             {62, VScroll2},
                             {63, HScroll1},
                             {64, HScroll2}});

    Load_data = button(this, "Load_data", "Load", 8040, 6480, 855, 615);
    Save_data = button(this, "Save_data", "Save", 9120, 6480, 855, 615);
    tabs.insert(tabs.end(), {{57, Load_data}, {58, Save_data}});

    TbaseFrame = frame(this, "TbaseFrame", "", 120, 6480, 5535, 615);
    static constexpr const char* kTbaseCaptions[9] = {"500uS", "1mS",  "2mS",  "5mS", "10mS",
                                                      "20mS",  "50mS", "0.1S", "0.2S"};
    make_options({PanelGroup::Tbase}, [this](const OptionBinding& b) {
        tbase_captions.push_back(
            new QLabel(QString::fromLatin1(kTbaseCaptions[b.row]), TbaseFrame));
    });

    Label1 = label(this, "Label1", "Com", 5760, 6480, 495, 255);
    Comport = button(this, "Comport", "", 5760, 6720, 495, 375);
    One_shoot = radio(this, "One_shoot", "SS", 6360, 6480, 615, 255);
    Auto_run = radio(this, "Auto_run", "AR", 6360, 6840, 615, 255);
    Single_swp = button(this, "Single_swp", "SNG", 7080, 6480, 735, 615);
    tabs.insert(tabs.end(), {{59, Comport}, {49, One_shoot}, {50, Auto_run}, {0, Single_swp}});

    std::sort(tabs.begin(), tabs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < tabs.size(); ++i)
        setTabOrder(tabs[i - 1].second, tabs[i].second);
    // Single_swp holds the lowest tab position, so it has the focus at first display.
    Single_swp->setFocus();
}

// Each word of a frame's caption stands centred over its option's indicator, above a border drawn
// just below the words, so that the options sit inside the frame rather than on its edge. Each
// word has up to the space between its option and the neighbouring ones (or the frame's edge).
void Orvane::place_frame_captions() {
    const auto place = [](QGroupBox* box, const auto& options, const auto& captions,
                          int border_row) {
        box->setProperty(kFrameTopProperty, border_row);
        const int pitch = options[1]->x() - options[0]->x();
        for (size_t i = 0; i < options.size(); ++i) {
            QRadioButton* option = options[i];
            QStyleOptionButton button;
            button.initFrom(option);
            const QRect indicator =
                option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &button, option);
            // Twice the centre, so that an odd-sized indicator stays centred to the pixel.
            const int centre2 = 2 * option->x() + indicator.left() + indicator.right() + 1;
            const int half = std::min({pitch, centre2, 2 * box->width() - centre2}) / 2;
            QLabel* caption = captions[i];
            caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            caption->setGeometry((centre2 + 1) / 2 - half, 0, 2 * half, border_row);
        }
    };
    // DispFrame: options from row 13; TbaseFrame: from row 16.
    place(DispFrame, std::array<QRadioButton*, 3>{Mode_CH1, Mode_ALT, Mode_CH2}, mode_captions, 12);
    place(TbaseFrame, options(PanelGroup::Tbase), tbase_captions, 15);
}

void Orvane::connect_handlers() {
    // A front-panel group: a selection runs the option's handler; a selection the program
    // cleared, leaving the group empty, is cleared in the model. Neither happens while the
    // controls are being set to show the model.
    const auto panel_group = [this](PanelGroup g, QButtonGroup* group, auto handler) {
        connect(group, &QButtonGroup::idToggled, this,
                [this, g, group, handler](int id, bool checked) {
                    if (showing_model_)
                        return;
                    if (checked)
                        handler(id);
                    else if (!group->checkedButton())
                        model_.clear(g, id);
                });
    };
    panel_group(PanelGroup::Mode, group_of(this, {Mode_CH1, Mode_ALT, Mode_CH2}), [this](int id) {
        if (id == 0)
            Mode_CH1_Click();
        else if (id == 1)
            Mode_ALT_Click();
        else
            Mode_CH2_Click();
    });
    panel_group(PanelGroup::Ch1_vdiv, group_of(this, options(PanelGroup::Ch1_vdiv)),
                [this](int row) { Vdiv_Click(1, row); });
    panel_group(PanelGroup::Ch2_vdiv, group_of(this, options(PanelGroup::Ch2_vdiv)),
                [this](int row) { Vdiv_Click(2, row); });
    panel_group(PanelGroup::Ch1_inmode, group_of(this, options(PanelGroup::Ch1_inmode)),
                [this](int row) { Inmode_Click(1, row); });
    panel_group(PanelGroup::Ch2_inmode, group_of(this, options(PanelGroup::Ch2_inmode)),
                [this](int row) { Inmode_Click(2, row); });
    panel_group(PanelGroup::Tbase, group_of(this, options(PanelGroup::Tbase)), [this](int row) {
        if (row == kTime0500us)
            Time_0500us_Click();
        else
            Tbase_Click(row);
    });
    on_selected(group_of(this, {Auto_run, One_shoot}), this, [this](int id) {
        if (id == 0)
            Auto_run_Click();
        else
            One_shoot_Click();
    });
    connect(Auto_run, &QRadioButton::toggled, this, [this] { emit run_mode_changed(); });
    connect(Single_swp, &QPushButton::clicked, this, [this] { Single_swp_Click(); });
    connect(Comport, &QPushButton::clicked, this, [this] { Comport_Click(); });
    connect(Save_data, &QPushButton::clicked, this, [this] { Save_data_Click(); });
    connect(Load_data, &QPushButton::clicked, this, [this] { Load_data_Click(); });
    screen_view->on_click = [this] { screen_Click(); };
    frame_tools = new FrameTools(*this);
    screen_view->on_context_menu = [this](QPoint at) { frame_tools->show_menu(at); };
}

void Orvane::select(QRadioButton* option) {
    option->setChecked(true);
}

void Orvane::clear_selection(QRadioButton* option) {
    if (!option->isChecked())
        return;
    QButtonGroup* group = option->group();
    if (group)
        group->setExclusive(false);
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
    if (group)
        group->setExclusive(true);
}

std::vector<QRadioButton*> Orvane::waveform_options() const {
    std::vector<QRadioButton*> out;
    for (const std::vector<QRadioButton*>& group : options_)
        out.insert(out.end(), group.begin(), group.end());
    return out;
}

} // namespace orvane
