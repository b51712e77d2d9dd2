#pragma once
// The main window on the real serial port, with orvane.txt naming port 1, in a temporary working
// folder; the port dialog, message boxes and the file dialog are scripted. The simulated
// instrument is started by the test, linked as the port it names.

#include "support/dialog_script.h"
#include "support/files.h"
#include "support/modal_guard.h"
#include "support/sim_process.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

class PtyWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        put_file(dir.filePath("orvane.txt"), " 1 \r\n");
    }
    // The window goes first: it holds the port that the simulators serve.
    void TearDown() override { window.reset(); }

    void make_window() {
        window = std::make_unique<Orvane>();
        window->settings_path = dir.filePath("orvane.txt");
        window->show_modal = at_most(kMostShowings, [this](Com_sel& d) {
            const ScriptedModal answering;
            if (dialog_script)
                dialog_script(d);
            else
                d.Com_exit->click();
        });
        window->show_message = [this](const QString& title, const QString& text) {
            messages.push_back((title + ": " + text).toStdString());
        };
        window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
            return chosen_file;
        };
    }

    // A simulator linked as `port`, logging what it receives into the working folder.
    std::unique_ptr<SimProcess> start_sim(int port, const QStringList& options = {}) {
        auto sim = std::make_unique<SimProcess>(
            port, options, dir.filePath(QStringLiteral("sim%1.log").arg(++sims_started)));
        EXPECT_TRUE(sim->ready());
        return sim;
    }

    // More showings than any test needs: the chosen port does not open.
    static constexpr int kMostShowings = 4;

    QTemporaryDir dir;
    std::unique_ptr<Orvane> window;
    std::function<void(Com_sel&)> dialog_script; // default: "EXIT"
    std::vector<std::string> messages;
    std::optional<QString> chosen_file; // what the file dialog returns; nothing = cancelled
    int sims_started = 0;
};

} // namespace orvane::testing
