// The text prompt as the engine uses it: the dialog answered the way a user would.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "ui/TextPromptDialog.h"
#include "ui/Theme.h"

namespace varnel::ui {
namespace {

// Answers the open prompt once `ready` holds, from the event loop the prompt runs.
class Answer {
  public:
    // With no ready argument the answer goes out on the first poll that finds the dialog visible.
    Answer(
        std::function<void(QDialog&)> answer, std::function<bool()> ready = [] { return true; })
        : answer_(std::move(answer)), ready_(std::move(ready)) {
        // The callback captures this, so an Answer has to stay in scope, at the same address,
        // until ask() has returned. Each test therefore declares it just before the call.
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A tick that comes too early does nothing and the next one, 5 ms later, tries again.
            // The order of the checks matters: ready_ is not called until the dialog is visible,
            // so a condition may treat its first call as the moment of opening.
            if (!dialog || !dialog->isVisible() || !ready_()) return;
            // Stopped before answering, so the answer is given once even if it runs events of its
            // own.
            poll_.stop();
            answer_(*dialog);
        });
        poll_.start(5);
    }

  private:
    std::function<void(QDialog&)> answer_;
    std::function<bool()> ready_;
    // Declared last, so it is destroyed first and can't fire into callables that are already gone.
    QTimer poll_;
};

QPushButton* button(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    // Needs a dialog that holds a button box; findChild searches nested children too.
    return dialog.findChild<QDialogButtonBox*>()->button(which);
}

TEST(TextPromptTest, AsksWithTheTitleAndTheInitialTextReadyToOverwrite) {
    TextPromptDialog prompt;
    // The checks run inside ask(), while the dialog is up. They are EXPECTs for a reason: a failed
    // ASSERT would leave the lambda before Enter is sent, and with the poll already stopped
    // nothing else would close the prompt.
    Answer answer([](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        EXPECT_EQ(dialog.windowTitle(), "Varnel");
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Location name");
        EXPECT_EQ(field->text(), "Office");
        // The whole text is selected, so the first key typed replaces it.
        EXPECT_EQ(field->selectedText(), "Office");
        EXPECT_EQ(dialog.focusWidget(), field);
        EXPECT_EQ(field->size(), QSize(260, 24));
        EXPECT_EQ(button(dialog, QDialogButtonBox::Ok)->text(), "OK");
        EXPECT_TRUE(button(dialog, QDialogButtonBox::Ok)->isDefault());
        EXPECT_EQ(button(dialog, QDialogButtonBox::Cancel)->text(), "Cancel");
        // Enter takes the default button.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent to the field, as a real key press would be: the line edit doesn't consume Return,
        // so the event goes on to the dialog, which presses its default button.
        QApplication::sendEvent(field, &enter);
    });
    EXPECT_EQ(prompt.ask("Location name", "Office", false), "Office");
}

enum class Reply { ok, cancel, escape, close };

TEST(TextPromptTest, AnswersAreTrimmedAndOnlyOkGivesOne) {
    const struct {
        const char* typed;
        bool allowEmpty;
        Reply reply;
        // nullopt means no answer was given, while an empty string is an answer. Three spaces give
        // nullopt when empty is not allowed, but blank text gives "" when it is. Spaces between
        // words are kept.
        std::optional<std::string> expected;
    } cases[] = {
        {"\tHome ", false, Reply::ok, "Home"},       {" Two  words\t", true, Reply::ok, "Two  words"},
        {"   ", false, Reply::ok, std::nullopt},     {" \t ", true, Reply::ok, ""},
        {"", false, Reply::ok, std::nullopt},        {"Home", false, Reply::cancel, std::nullopt},
        {"Home", true, Reply::escape, std::nullopt}, {"Home", true, Reply::close, std::nullopt},
    };
    // One prompt serves all the cases, so a text or result left over from one ask() would show up
    // in the next.
    TextPromptDialog prompt;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.typed << "\" reply " << int(c.reply));
        Answer answer([&](QDialog& dialog) {
            dialog.findChild<QLineEdit*>()->setText(QString::fromUtf8(c.typed));
            switch (c.reply) {
            case Reply::ok:
                button(dialog, QDialogButtonBox::Ok)->click();
                break;
            case Reply::cancel:
                button(dialog, QDialogButtonBox::Cancel)->click();
                break;
            case Reply::escape: {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // Goes to the dialog itself, since QDialog's own key handling turns Escape into a
                // rejection.
                QApplication::sendEvent(&dialog, &escape);
                break;
            }
            case Reply::close:
                dialog.close();
                break;
            }
        });
        EXPECT_EQ(prompt.ask("New location", "", c.allowEmpty), c.expected);
    }
}

TEST(TextPromptTest, TimersKeepRunningWhileItIsOpen) {
    // Stands in for the engine's one-second tick, which runs on the same loop.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    // Negative until the prompt is first seen open.
    int ticksAtOpen = -1;
    Answer answer([](QDialog& dialog) { button(dialog, QDialogButtonBox::Ok)->click(); },
                  [&] {
                      // Sets the baseline on the first call, which comes once the dialog is
                      // visible. If 3 ticks had run by then, OK is pressed when the count reaches
                      // 8, so those five ticks fell while the prompt was open.
                      if (ticksAtOpen < 0) ticksAtOpen = ticks;
                      return ticks >= ticksAtOpen + 5;
                  });
    EXPECT_EQ(TextPromptDialog().ask("Device name", "Phone", true), "Phone");
    EXPECT_GE(ticks, ticksAtOpen + 5);
    // Shows that the baseline was really taken: with -1 left in place the check above would pass
    // at 4 ticks.
    EXPECT_GE(ticksAtOpen, 0);
}

// The question follows the appearance like the program's other windows: dark on dark.
TEST(TextPromptTest, FollowsTheDarkAppearance) {
    // A copy, because the theme is shared by the whole process and is changed below; the last line
    // of the test puts it back.
    const Palette before = Theme::shared().palette();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
        // Built after the palette is set, so each round checks a prompt that starts out in that
        // appearance.
        TextPromptDialog prompt;
        Answer answer([dark](QDialog& dialog) {
            const QPalette& palette = dialog.palette();
            EXPECT_EQ(darkWindowColour(palette.color(QPalette::Window)), dark);
            EXPECT_EQ(darkWindowColour(dialog.findChild<QLineEdit*>()->palette().color(QPalette::Base)),
                      dark);
            EXPECT_GE(contrastRatio(palette.color(QPalette::WindowText), palette.color(QPalette::Window)),
                      4.5);
            // Set VARNEL_PROMPT_SHOTS to a folder to keep the images.
            if (const QString folder = qEnvironmentVariable("VARNEL_PROMPT_SHOTS"); !folder.isEmpty())
                dialog.grab().save(folder + (dark ? "/prompt-dark.png" : "/prompt-light.png"));
            // Rejecting gives nullopt although the field still holds "Office".
            dialog.reject();
        });
        EXPECT_EQ(prompt.ask("Location name", "Office", false), std::nullopt);
    }
    Theme::shared().setPalette(before);
}

} // namespace
} // namespace varnel::ui
