#include "app/DisplayLoss.h"

#include <mutex>
#include <utility>

#include <QString>
#include <QtGlobal>

namespace varnel::app {
namespace {

// A message handler is a plain function: what it needs lives here, for the one program that installs it.
std::function<void()> words;
QtMessageHandler previous = nullptr;
// Qt's threads that read the display and its main thread can each see the loss and end the process right
// after the warning: the first says the last words, and any other waits here until they are said.
std::mutex saying;

void watch(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("The X11 connection broke")) ||
        message.startsWith(QLatin1String("The Wayland connection broke")) ||
        message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"))) {
        const std::lock_guard<std::mutex> lock(saying);
        if (auto once = std::exchange(words, nullptr)) once();
    }
    if (previous) previous(type, context, message);
}

} // namespace

void onDisplayLoss(std::function<void()> lastWords) {
    const std::lock_guard<std::mutex> lock(saying);
    words = std::move(lastWords);
    previous = qInstallMessageHandler(watch);
}

void forgetDisplayLoss() {
    const std::lock_guard<std::mutex> lock(saying);
    words = nullptr;
    qInstallMessageHandler(previous);
}

} // namespace varnel::app
