#pragma once
// The display mode and time base a window has selected, to hold against what the file's lines
// alone give.

#include "core/panel/panel_selection.h"
#include "window/orvane_form.h"

#include <QRadioButton>

#include <cstddef>

namespace orvane::testing {

inline PanelSelection shown_selection(const Orvane& w) {
    PanelSelection s;
    s.mode = w.screen_traces().mode;
    for (std::size_t i = 0; i < w.options(PanelGroup::Tbase).size(); ++i)
        if (w.options(PanelGroup::Tbase)[i]->isChecked())
            s.tbase = static_cast<int>(i);
    return s;
}

} // namespace orvane::testing
