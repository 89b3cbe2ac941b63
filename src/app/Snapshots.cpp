#include "app/Snapshots.h"

#include <cstdio>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTimer>

#include "sim/LockEstimate.h"

namespace varnel::app {

namespace {
constexpr int fillAfterMs = 2000;
constexpr int renderAfterMs = 300;

// The demo walk is drawn afresh for each appearance, alike in all but its noise: its estimate is worked
// out once, for the first, and shown in both.
ui::EngineBridge::Estimator estimateOnce() {
    auto first = std::make_shared<std::optional<std::optional<LockEstimate>>>();
    return [first](const EstimateRequest& request) {
        if (!*first) *first = sim::estimateLocks(request);
        return **first;
    };
}
} // namespace

Snapshots::Snapshots(Core& core, std::string folder)
    : core_(core), folder_(QString::fromStdString(folder)), bridge_(core, estimateOnce()),
      // Nothing is logged in screenshot mode: a library that cannot load leaves the folder with done.txt
      // only.
      quick_(bridge_, ui::PanelHooks{}, [](const std::string&) {}) {
    // The folder is made when missing; one that cannot be made leaves every file unwritten.
    QDir().mkpath(folder_);
    QTimer::singleShot(fillAfterMs, &bridge_, [this] {
        core_.demoFill();
        QTimer::singleShot(renderAfterMs, &bridge_, [this] {
            QStringList failed = quick_.renderSnapshots(folder_);
            // The marker that the pass is over, whatever became of the images.
            QSaveFile done(QDir(folder_).filePath(QStringLiteral("done.txt")));
            if (!done.open(QIODevice::WriteOnly) || done.write("done") != 4 || !done.commit())
                failed.append(done.fileName() + QStringLiteral(": ") + done.errorString());
            // The pass still ends well (whoever runs it looks for the files), but says what is missing.
            for (const QString& file : failed)
                std::fprintf(stderr, "varnel: screenshot not written: %s\n", qUtf8Printable(file));
            QCoreApplication::exit(0);
        });
    });
}

} // namespace varnel::app
