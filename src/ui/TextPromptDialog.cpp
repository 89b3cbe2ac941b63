#include "ui/TextPromptDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/PromptAnswer.h"

namespace varnel::ui {

std::optional<std::string> TextPromptDialog::ask(const std::string& title, const std::string& initial,
                                                 bool allowEmpty) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Varnel"));
    // The program works in the background: the question must not open behind the window the user is in.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(QString::fromStdString(title), &dialog);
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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    field->selectAll();
    field->setFocus();
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return promptAnswer(field->text().toStdString(), allowEmpty);
}

} // namespace varnel::ui
