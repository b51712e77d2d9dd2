#pragma once
// A main window on a fake port in a temporary working folder, with the port dialog and message
// boxes scripted instead of shown.

#include "support/fake_port.h"
#include "support/files.h"
#include "support/modal_guard.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::testing {

class OrvaneFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dialog_script = nullptr;
        dialog_showings = 0;
        dialog_status.clear();
        messages.clear();
        auto fake = std::make_unique<FakePort>();
        port = fake.get();
        window.reset();
        window = std::make_unique<Orvane>(std::move(fake));
        window->settings_path = path("orvane.txt");
        window->show_modal = [this](Com_sel& dialog) {
            ++dialog_showings;
            dialog_status.push_back(dialog.Status->text().toStdString());
            const ScriptedModal answering;
            if (dialog_script)
                dialog_script(dialog);
            else
                dialog.Com_exit_Click();
        };
        message_box = window->show_message;
        window->show_message = [this](const QString& title, const QString& text) {
            messages.push_back((title + ": " + text).toStdString());
        };
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    void write_file(const QString& name, const std::string& bytes) const {
        put_file(path(name), bytes);
    }
    std::string read_file(const QString& name) const { return file_bytes(path(name)); }

    // Starts the window with orvane.txt saying port 1, then forgets the start-up's commands.
    void start() {
        write_file("orvane.txt", " 1 \r\n");
        ASSERT_TRUE(window->Form_Load());
        port->sent.clear();
    }

    QRadioButton* option(const char* name) const {
        return window->findChild<QRadioButton*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    FakePort* port = nullptr;
    std::unique_ptr<Orvane> window;
    std::function<void(Com_sel&)> dialog_script; // default: "EXIT"
    int dialog_showings = 0;
    std::vector<std::string> dialog_status;
    std::vector<std::string> messages;
    // The window's own way of telling, a message box, for a test that must see what it does
    // to the rest of the program while it is up.
    std::function<void(const QString& title, const QString& text)> message_box;
};

} // namespace orvane::testing
