// What the learn and settings windows share: a titled window with a close button only, exactly the size of
// its QML content, centred on a screen and brought to the front.
#pragma once

#include <memory>

#include <QString>
#include <QUrl>

class QObject;
class QQmlEngine;
class QQuickView;
class QScreen;

namespace varnel::ui {

// A window over `source`, whose root takes `model` as its `model` property. Its title bar has a close
// button only (plus `extraFlags`), and it keeps the size of its content whenever that changes: the user
// cannot resize it. A QML error is reported as a warning and leaves the window empty.
std::unique_ptr<QQuickView> makeFixedWindow(QQmlEngine& engine, const QString& title, const QUrl& source,
                                            QObject* model, Qt::WindowFlags extraFlags = {});

// Sets the window's size, least and greatest sizes to its content's, rounded up to whole pixels.
void fitToContent(QQuickView& view);

// Centres the window on `screen` (or the primary screen), then shows it, raises it and asks for the focus.
void centreAndRaise(QQuickView& view, const QScreen* screen);

// Shows the window, raises it and asks for the focus, where it stands.
void raise(QQuickView& view);

} // namespace varnel::ui
