#pragma once
// Scripted port dialogs that cannot loop for ever.

#include "window/com_sel_form.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace orvane::testing {

// Start-up shows the port dialog again for as long as the chosen port does not open, so a
// script that always answers would spin there for ever (a stale lock file in /run/lock does
// it). From showing `limit` + 1 on, the test fails with the dialog's status line and the dialog
// is left through its frame, which ends start-up.
inline std::function<void(Com_sel&)> at_most(int limit, std::function<void(Com_sel&)> script) {
    auto showings = std::make_shared<int>(0);
    return [limit, showings, script = std::move(script)](Com_sel& d) {
        if (++*showings > limit) {
            ADD_FAILURE() << "the port dialog came up " << *showings
                          << " times; it says: " << d.Status->text().toStdString();
            d.close();
            return;
        }
        script(d);
    };
}

} // namespace orvane::testing
