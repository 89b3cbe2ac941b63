#include "app/DisplayLoss.h"

#include <QString>
#include <QtGlobal>

namespace varnel::app {
namespace {

// A message handler is a plain function: what it needs lives here, for the one program that installs it.
std::function<void()> words;
QtMessageHandler previous = nullptr;

void watch(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (words && (message.startsWith(QLatin1String("The Wayland connection broke")) ||
                  message.startsWith(QLatin1String("The Wayland connection experienced a fatal error")))) {
        auto once = std::move(words);
        words = nullptr;
        once();
    }
    if (previous) previous(type, context, message);
}

} // namespace

void onDisplayLoss(std::function<void()> lastWords) {
    words = std::move(lastWords);
    previous = qInstallMessageHandler(watch);
}

void forgetDisplayLoss() {
    words = nullptr;
    qInstallMessageHandler(previous);
}

} // namespace varnel::app
