#include "window/help_window.h"

#include "core/texts/help_text.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace orvane {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Orvane Help"));
    auto* box = new QVBoxLayout(this);
    page_ = new QTextBrowser(this);
    page_->setAccessibleName(QStringLiteral("Help"));
    page_->setOpenLinks(false);
    page_->setHtml(QString::fromStdString(help_html()));
    box->addWidget(page_);
    resize(620, 560);
}

void HelpWindow::show_help() {
    page_->verticalScrollBar()->setValue(0);
}

void HelpWindow::show_about() {
    page_->scrollToAnchor(QStringLiteral("about"));
}

QString HelpWindow::text() const {
    return page_->toPlainText();
}

} // namespace orvane
