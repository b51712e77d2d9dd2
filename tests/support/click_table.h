#pragma once
// The recorded front-panel clicks (fixtures/panel/clicks.txt): what each option sent, selected
// and stored when clicked from each selection of the display mode and time base.

#include "core/panel/panel_model.h"
#include "core/panel/panel_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::testing {

struct ClickRow {
    std::string mode_before, tbase_before, option;
    std::string outcome; // everything after the first " | ", as recorded
};

inline std::vector<ClickRow> click_table() {
    QFile f(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() +
            "/../fixtures/panel/clicks.txt");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    std::vector<ClickRow> rows;
    for (const QByteArray& bytes : f.readAll().split('\n')) {
        const std::string line = bytes.toStdString();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t bar = line.find(" | ");
        const std::size_t first = line.find(' ');
        const std::size_t second = line.find(' ', first + 1);
        rows.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                        line.substr(second + 1, bar - second - 1), line.substr(bar + 3)});
    }
    return rows;
}

// The option of a name the window gives its control, in the model's terms.
inline std::optional<std::pair<PanelGroup, int>> option_named(std::string_view name) {
    if (const std::optional<PanelOption> o = panel_option_named(name))
        return std::pair{o->group, o->row};
    return std::nullopt;
}

// The name of the selected option of a group, or "none".
inline std::string option_name(PanelGroup group, std::optional<int> row) {
    return row ? std::string(panel_option_name(group, *row)) : std::string("none");
}

// The sent bytes and the selections, in the table's words: "\"22\" | Mode_ALT ... Time_0001ms".
inline std::string sent_and_selected(const std::string& sent,
                                     const std::array<std::string, kPanelGroupCount>& selected) {
    std::string out = "\"" + sent + "\" |";
    for (const std::string& name : selected)
        out += " " + name;
    return out;
}

// A whole outcome in the table's words.
inline std::string outcome_text(const std::string& sent,
                                const std::array<std::string, kPanelGroupCount>& selected,
                                const PanelSettings& p, int timer_interval) {
    const auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    const auto single = [](float f) {
        char b[32];
        std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
        return std::string(b);
    };
    std::string out = sent_and_selected(sent, selected) + " |";
    for (const std::string* s :
         {&p.Tbase_cmd, &p.Ch1_vdiv_cmd, &p.Ch2_vdiv_cmd, &p.Ch1_inmode_cmd, &p.Ch2_inmode_cmd,
          &p.Disp_cmd, &p.Ch1_vdiv_str, &p.Ch2_vdiv_str, &p.Tbase_str})
        out += " " + quoted(*s);
    for (float f : {p.Ch1_scale, p.Ch2_scale, p.Tbase_scale})
        out += " " + single(f);
    return out + " " + std::to_string(p.Tbase_interval) + " " + std::to_string(timer_interval);
}

} // namespace orvane::testing
