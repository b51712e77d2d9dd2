#include "window/tab_stops.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace orvane {

void one_tab_stop(QButtonGroup* group) {
    const auto update = [group] {
        const QAbstractButton* selected = group->checkedButton();
        for (QAbstractButton* b : group->buttons())
            b->setFocusPolicy(!selected || b == selected ? Qt::StrongFocus : Qt::ClickFocus);
    };
    QObject::connect(group, &QButtonGroup::idToggled, group, update);
    update();
}

} // namespace orvane
