#include "window/display_menu.h"

#include "core/files/waveform_file.h"
#include "window/orvane_form.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QMenu>

namespace orvane {

namespace {

// Only one of them checked: Off or a choice.
QActionGroup* exclusive(QObject* parent) {
    auto* group = new QActionGroup(parent);
    group->setExclusive(true);
    return group;
}

QAction* choice(QMenu* menu, QActionGroup* group, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    group->addAction(a);
    return a;
}

constexpr int kDepths[] = {2, 4, 8, 16, 32, 64, 128, 256};

} // namespace

DisplayMenu::DisplayMenu(Orvane& window, QMenu& into) : QObject(&window), window_(window) {
    menu = into.addMenu(QStringLiteral("&Display"));
    menu->setObjectName(QStringLiteral("display_menu"));
    set_reference = menu->addAction(QStringLiteral("Set reference from this frame"));
    load_reference = menu->addAction(QStringLiteral("Load reference..."));
    clear_reference = menu->addAction(QStringLiteral("Clear reference"));
    menu->addSeparator();

    QMenu* math_menu = menu->addMenu(QStringLiteral("Math"));
    QActionGroup* math_group = exclusive(this);
    math[0] = choice(math_menu, math_group, QStringLiteral("Off"));
    for (std::size_t i = 0; i < kMathChoices.size(); ++i) {
        const MathChoice& c = kMathChoices[i];
        math[i + 1] =
            choice(math_menu, math_group,
                   QString::fromLatin1(c.label.data(), static_cast<qsizetype>(c.label.size())));
        connect(math[i + 1], &QAction::triggered, this, [this, op = c.op] {
            window_.overlays().set_math(op);
            changed();
        });
    }
    connect(math[0], &QAction::triggered, this, [this] {
        window_.overlays().set_math(std::nullopt);
        changed();
    });

    QMenu* average_menu = menu->addMenu(QStringLiteral("Averaging"));
    QActionGroup* average_group = exclusive(this);
    average[0] = choice(average_menu, average_group, QStringLiteral("Off"));
    connect(average[0], &QAction::triggered, this, [this] {
        window_.overlays().set_average(0);
        changed();
    });
    for (std::size_t i = 0; i < std::size(kDepths); ++i) {
        average[i + 1] =
            choice(average_menu, average_group, QStringLiteral("%1 frames").arg(kDepths[i]));
        connect(average[i + 1], &QAction::triggered, this, [this, n = kDepths[i]] {
            window_.overlays().set_average(n);
            changed();
        });
    }

    QMenu* persistence_menu = menu->addMenu(QStringLiteral("Persistence"));
    QActionGroup* persistence_group = exclusive(this);
    persistence[0] = choice(persistence_menu, persistence_group, QStringLiteral("Off"));
    connect(persistence[0], &QAction::triggered, this, [this] {
        window_.overlays().set_persistence(std::nullopt);
        changed();
    });
    for (std::size_t i = 0; i + 1 < std::size(kDepths); ++i) {
        persistence[i + 1] = choice(persistence_menu, persistence_group,
                                    QStringLiteral("%1 frames").arg(kDepths[i]));
        connect(persistence[i + 1], &QAction::triggered, this, [this, n = kDepths[i]] {
            window_.overlays().set_persistence(PersistenceDepth{n, false});
            changed();
        });
    }
    persistence.back() = choice(persistence_menu, persistence_group, QStringLiteral("Every frame"));
    connect(persistence.back(), &QAction::triggered, this, [this] {
        window_.overlays().set_persistence(PersistenceDepth{0, true});
        changed();
    });
    persistence_menu->addSeparator();
    clear_persistence = persistence_menu->addAction(QStringLiteral("Clear persistence"));
    connect(clear_persistence, &QAction::triggered, this, [this] {
        window_.overlays().clear_persistence();
        changed();
    });

    connect(set_reference, &QAction::triggered, this, [this] {
        window_.overlays().set_reference(
            window_.waveform_snapshot(),
            QStringLiteral("frame of %1")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))));
        changed();
    });
    connect(load_reference, &QAction::triggered, this, [this] {
        CommonDialog& dialog = window_.CommonDialog1;
        dialog.ShowOpen();
        if (dialog.FileName.isEmpty())
            return;
        if (const std::string why = window_.overlays().load_reference(dialog.FileName);
            !why.empty()) {
            window_.tell(QStringLiteral("Load reference"),
                         QStringLiteral("Could not load %1 as the reference: %2.")
                             .arg(dialog.FileName, QString::fromStdString(why)));
            return;
        }
        changed();
    });
    connect(clear_reference, &QAction::triggered, this, [this] {
        window_.overlays().clear_reference();
        changed();
    });
    show_choices();
}

void DisplayMenu::show_choices() {
    const ScreenOverlays& o = window_.overlays();
    const DisplayChoices& c = o.choices();
    clear_reference->setEnabled(o.reference().has_value());
    clear_reference->setText(o.reference()
                                 ? QStringLiteral("Clear reference (%1)").arg(o.reference_name())
                                 : QStringLiteral("Clear reference"));
    math[0]->setChecked(!c.math);
    for (std::size_t i = 0; i < kMathChoices.size(); ++i)
        math[i + 1]->setChecked(c.math == kMathChoices[i].op);
    average[0]->setChecked(c.average == 0);
    for (std::size_t i = 0; i < std::size(kDepths); ++i)
        average[i + 1]->setChecked(c.average == kDepths[i]);
    persistence[0]->setChecked(!c.persistence);
    for (std::size_t i = 0; i + 1 < std::size(kDepths); ++i)
        persistence[i + 1]->setChecked(c.persistence &&
                                       *c.persistence == PersistenceDepth{kDepths[i], false});
    persistence.back()->setChecked(c.persistence && c.persistence->unlimited);
    clear_persistence->setEnabled(c.persistence.has_value());
}

void DisplayMenu::changed() {
    show_choices();
    window_.describe_screen();
    window_.redraw_screen();
}

} // namespace orvane
