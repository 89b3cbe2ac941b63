// Screenshot mode's images: the panel, the settings and the learning window's screens, in the light and
// the dark appearance, drawn from the engine's demo data.
#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;
class QQmlEngine;

namespace varnel::ui {

class EngineBridge;

// Draws one QML view, whose root takes `model` as its `model` property, at its natural size in a
// frameless window over `background`, and writes it as a PNG file. Why not, when the view could not be
// made or drawn, or the file not written (nothing is left behind then).
std::optional<QString> renderView(QQmlEngine& engine, const QUrl& source, QObject* model,
                                  const QColor& background, const QString& file);

// The whole pass: fresh demo data, then for light and then dark, in this order, "panel-", "panel-adding-",
// "settings-", "learn1-intro-", "learn2-walking-", "panel-learning-" and "learn3-result-" followed by
// the appearance ("light", "dark") and ".png". A file that cannot be written is skipped and named in the
// result ("FILE: why"). The appearance in use before is restored.
// `version` is what the settings window shows.
QStringList renderSnapshots(EngineBridge& bridge, const QString& folder, const QString& version);

} // namespace varnel::ui
