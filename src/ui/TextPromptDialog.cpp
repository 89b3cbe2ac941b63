/*
 * Asks for one line of text in a dialog built afresh for each question and coloured from the
 * shared theme. The call blocks in exec() until the user answers; Cancel gives nothing, while OK
 * passes the text through promptAnswer.
 */
#include "ui/TextPromptDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/PromptAnswer.h"
#include "ui/Theme.h"

namespace varnel::ui {

namespace {

// The widgets' colours from the views' palette, so the question looks like the program's other windows
// in either appearance.
QPalette promptPalette(const Palette& views) {
    // Starts from the application's palette, so roles not set below keep its colours.
    QPalette palette = QApplication::palette();
    // The views' text colours are translucent, so they are flattened onto what lies behind them:
    // black at 85 % over a window of 236 gives a grey of about 35.
    const QColor text = over(views.primary, views.window);
    const QColor field = views.dark ? QColor(30, 30, 30) : QColor(Qt::white);
    // Both groups get the same colours, so the dialog looks the same when it loses the focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, views.window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, field);
        palette.setColor(group, QPalette::Text, over(views.primary, field));
        QColor button = views.primary;
        // Replaces the text colour's own opacity: black at 8 % over a window of 236 gives a button
        // of about 217.
        button.setAlphaF(0.08f);
        palette.setColor(group, QPalette::Button, over(button, views.window));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, views.accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, over(views.tertiary, views.window));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, over(views.tertiary, views.window));
    return palette;
}

} // namespace

std::optional<std::string> TextPromptDialog::ask(const std::string& title, const std::string& initial,
                                                 bool allowEmpty) {
    // Lives on the stack and owns the widgets made below, which go with it on return.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Varnel"));
    // The program works in the background: the question must not open behind the window the user is in.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Read once: a theme change while the question is open does not recolour it.
    dialog.setPalette(promptPalette(Theme::shared().palette()));

    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(QString::fromStdString(title), &dialog);
    // Without this, a title that looks like markup would be rendered as rich text.
    message->setTextFormat(Qt::PlainText);
    layout->addWidget(message);
    auto* field = new QLineEdit(QString::fromStdString(initial), &dialog);
    field->setFixedSize(260, 24);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Keeps the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // With the initial text selected, typing replaces it at once.
    field->selectAll();
    field->setFocus();
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // Escape and closing the window reject the dialog just as Cancel does.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return promptAnswer(field->text().toStdString(), allowEmpty);
}

} // namespace varnel::ui
