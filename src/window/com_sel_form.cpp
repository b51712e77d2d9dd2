#include "window/com_sel_form.h"

#include "window/caption_fit.h"
#include "window/panel_style.h"
#include "window/tab_stops.h"
#include "window/twips.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace orvane {

namespace {
constexpr int kOptionLefts[8] = {240, 960, 1680, 2400, 3120, 3840, 4560, 5280};
int option_width(int n) {
    if (n == 6 || n == 8 || n >= 13)
        return 495;
    return 615;
}
} // namespace

Com_sel::Com_sel(Orvane& owner) : QDialog(nullptr), owner_(owner) {
    setObjectName(QStringLiteral("Com_sel"));
    setWindowTitle(QStringLiteral("Com Port Select"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(px(6255), px(2025));
    setModal(true);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips_rect(120, 0, 6015, 1335));
    // Drawn from its own top, not below an empty caption's room.
    Frame1->setProperty(kFrameTopProperty, 0);
    auto* group = new QButtonGroup(this);
    for (int n = 1; n <= 16; ++n) {
        auto* option = new QRadioButton(QString::number(n), Frame1);
        option->setObjectName(QStringLiteral("Option%1").arg(n));
        const int left = kOptionLefts[(n - 1) % 8];
        const int top = n <= 8 ? 360 : 840;
        option->setGeometry(twips_rect(left, top, option_width(n), 255));
        option->setAccessibleName(QStringLiteral("Port %1").arg(n));
        option->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(option, &QWidget::customContextMenuRequested, this, [this, n, option](QPoint at) {
            // Not exec(): the dialog's own loop keeps running, and nothing waits on the menu.
            adapter_menu(n)->popup(option->mapToGlobal(at));
        });
        group->addButton(option, n);
        Option[static_cast<size_t>(n - 1)] = option;
    }
    one_tab_stop(group);
    connect(group, &QButtonGroup::idToggled, this, [this](int n, bool checked) {
        if (checked)
            Option_Click(n);
    });

    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setGeometry(px(120), px(1380), px(3480 - 120 - 60), px(2025 - 1380 - 30));
    Status->setWordWrap(true);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_points_ = Status->font().pointSize();
    notice_palette_ = Status->palette();
    warn_palette_ = notice_palette_;
    warn_palette_.setColor(QPalette::WindowText, QColor(170, 0, 0));
    Status->setPalette(warn_palette_);

    Compset = new QPushButton(QStringLiteral("Save"), this);
    Compset->setObjectName(QStringLiteral("Compset"));
    Compset->setGeometry(twips_rect(3480, 1560, 1215, 375));
    Compset->setAutoDefault(false);
    Compset->setToolTip(QStringLiteral("Use the chosen port and keep it for the next start"));
    connect(Compset, &QPushButton::clicked, this, [this] { Compset_Click(); });

    Com_exit = new QPushButton(QStringLiteral("EXIT"), this);
    Com_exit->setObjectName(QStringLiteral("Com_exit"));
    Com_exit->setGeometry(twips_rect(5040, 1560, 1095, 375));
    Com_exit->setAutoDefault(false);
    Com_exit->setToolTip(QStringLiteral("Use the chosen port for this run only"));
    connect(Com_exit, &QPushButton::clicked, this, [this] { Com_exit_Click(); });

    QWidget* previous = nullptr;
    for (QWidget* w : Option) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    setTabOrder(previous, Compset);
    setTabOrder(Compset, Com_exit);
    (new PanelStyle(this))->apply_to(this);
    fit_captions(this, {CaptionGroup(Option.begin(), Option.end())});
}

void Com_sel::set_status(const std::string& text) {
    reason_ = text;
    show_status();
}

void Com_sel::closeEvent(QCloseEvent* event) {
    closed_through_frame_ = true;
    QDialog::closeEvent(event);
}

void Com_sel::reject() {
    Com_exit_Click();
}

} // namespace orvane
