// The waveform-file loader on any bytes as the chosen file, through the window's own Load
// button on a headless window with a fake port. A file that loads is saved, loaded and saved
// again: the two saves must be the same bytes, so that loading a shared file and saving it
// never changes it a second time.

#include "core/files/waveform_lines.h"
#include "core/panel/panel_model.h"
#include "core/panel/panel_selection.h"
#include "fuzz_support.h"
#include "platform/number_text.h"
#include "support/fake_port.h"
#include "support/shown_selection.h"
#include "window/orvane_form.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using orvane::Orvane;

constexpr size_t kLines = 54;
// A waveform line longer than this is cut; only the first 4096 characters of a frame count.
constexpr size_t kLineLimit = 1 << 20;

// The file's lines as the loader takes them: CR LF, a lone CR or a lone LF ends a line; a last
// line without an end runs to the end of the file.
std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < bytes.size() && lines.size() < kLines; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        open = true;
        if (line.size() < kLineLimit)
            line.push_back(c);
    }
    if (open && lines.size() < kLines)
        lines.push_back(line);
    return lines;
}

Orvane* window = nullptr;
orvane::testing::FakePort* port = nullptr;
QString chosen;
int messages = 0;

void load(const QString& path) {
    chosen = path;
    window->Load_data_Click();
}

void save(const QString& path) {
    chosen = path;
    window->Save_data_Click();
}

// How many options of each frame are selected: at most one, whatever the file said.
void check_groups() {
    const std::vector<QRadioButton*> options = window->waveform_options();
    const std::array<size_t, 6> sizes = {3, 8, 8, 3, 3, 9};
    size_t at = 0;
    for (size_t size : sizes) {
        int selected = 0;
        for (size_t i = at; i < at + size; ++i)
            selected += options[i]->isChecked() ? 1 : 0;
        ORVANE_FUZZ_CHECK(selected <= 1, "%d options selected in the group at %zu", selected, at);
        at += size;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvane::fuzz::headless_app();
    orvane::fuzz::put_file(orvane::fuzz::work_path("orvane.txt"), " 1 \r\n");
    auto fake = std::make_unique<orvane::testing::FakePort>();
    port = fake.get();
    window = new Orvane(std::move(fake));
    window->settings_path = orvane::fuzz::work_path("orvane.txt");
    window->show_modal = [](orvane::Com_sel&) { std::abort(); };
    window->show_message = [](const QString&, const QString&) { ++messages; };
    window->CommonDialog1.chooser = [](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(chosen);
    };
    if (!window->Form_Load())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString a = orvane::fuzz::work_path("a.txt");
    const QString b = orvane::fuzz::work_path("b.txt");
    const QString c = orvane::fuzz::work_path("c.txt");
    orvane::fuzz::put_file(a, bytes);
    const QString title_before = window->windowTitle();
    messages = 0;
    port->sent.clear(); // the fake keeps every byte sent; a long run would grow it for ever

    const orvane::PanelSelection before = orvane::testing::shown_selection(*window);
    load(a);
    ORVANE_FUZZ_CHECK(!window->acquisition().timer().Enabled(),
                      "acquisition still runs after a load");
    ORVANE_FUZZ_CHECK(window->control<QRadioButton>("One_shoot")->isChecked() &&
                          !window->control<QRadioButton>("Auto_run")->isChecked(),
                      "not in one-shot after a load");
    ORVANE_FUZZ_CHECK(orvane::fuzz::file_bytes(a) == bytes, "loading changed the file");
    const std::vector<std::string> lines = lines_of(bytes);
    if (lines.size() < kLines) {
        ORVANE_FUZZ_CHECK(messages == 1, "%d messages for a file of %zu lines", messages,
                          lines.size());
        ORVANE_FUZZ_CHECK(window->windowTitle() == title_before, "a failed load set the title");
        return 0;
    }
    ORVANE_FUZZ_CHECK(messages == 0, "a complete file was refused");
    ORVANE_FUZZ_CHECK(window->windowTitle() == QFileInfo(a).absoluteFilePath(), "title");
    ORVANE_FUZZ_CHECK(window->Rx_data() == lines[53], "frame of %zu instead of %zu characters",
                      window->Rx_data().size(), lines[53].size());
    ORVANE_FUZZ_CHECK(window->panel().Tbase_str == lines[46] &&
                          window->panel().Ch1_vdiv_str == lines[42] &&
                          window->panel().Ch2_vdiv_str == lines[44],
                      "labels are not the file's");
    for (const QScrollBar* bar :
         {window->control<QScrollBar>("Vposch1"), window->control<QScrollBar>("Vposch2"),
          window->control<QScrollBar>("VScroll1"), window->control<QScrollBar>("VScroll2"),
          window->control<QScrollBar>("HScroll1"), window->control<QScrollBar>("HScroll2")})
        ORVANE_FUZZ_CHECK(bar->value() >= bar->minimum() && bar->value() <= bar->maximum(),
                          "%s at %d", qPrintable(bar->objectName()), bar->value());
    check_groups();
    // --render draws the display mode worked out from the lines alone; the handlers must agree.
    std::array<bool, orvane::kWaveformOptionCount> options{};
    for (size_t i = 0; i < options.size(); ++i)
        options[i] = orvane::boolean_from_line(lines[orvane::kWaveformFirstOptionLine - 1 + i]);
    ORVANE_FUZZ_CHECK(orvane::testing::shown_selection(*window) ==
                          orvane::selection_after_load(before, options),
                      "the display mode or time base differs from the lines' own rule");

    save(b);
    load(b);
    save(c);
    ORVANE_FUZZ_CHECK(messages == 0, "%d messages while saving and loading back", messages);
    const std::string first = orvane::fuzz::file_bytes(b);
    const std::string second = orvane::fuzz::file_bytes(c);
    const std::vector<std::string> b_lines = lines_of(first);
    const std::vector<std::string> c_lines = lines_of(second);
    ORVANE_FUZZ_CHECK(b_lines.size() == kLines && c_lines.size() == kLines,
                      "saves of %zu and %zu lines", b_lines.size(), c_lines.size());
    for (size_t n = 1; n <= kLines; ++n) {
        const std::string& x = b_lines[n - 1];
        const std::string& y = c_lines[n - 1];
        if (n == 44 || n == 46 || n == 48) {
            // Seven digits do not always bring back the same single (next to a power of ten),
            // but never more than the seventh digit changes.
            const double u = orvane::read_number(x), v = orvane::read_number(y);
            ORVANE_FUZZ_CHECK(std::fabs(u - v) <= std::fabs(u) * 1e-6, "line %zu: %s, then %s", n,
                              x.c_str(), y.c_str());
        } else {
            ORVANE_FUZZ_CHECK(x == y, "line %zu changed from \"%s\" to \"%s\"", n,
                              x.substr(0, 80).c_str(), y.substr(0, 80).c_str());
        }
    }
    // Nothing loaded can hold a line end, so a save is 54 lines each ended by CR LF, no more.
    const auto crs = std::count(first.begin(), first.end(), '\r');
    const auto lfs = std::count(first.begin(), first.end(), '\n');
    ORVANE_FUZZ_CHECK(crs == 54 && lfs == 54 && first.ends_with("\r\n"), "%ld CR and %ld LF",
                      static_cast<long>(crs), static_cast<long>(lfs));
    return 0;
}
