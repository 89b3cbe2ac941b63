/*
 * Tells the view whether an update is pending and in what words, reading both from the engine core
 * on each call. Because nothing here listens to the core, refresh has to be called after the core
 * may have changed.
 */
#pragma once

#include <functional>
#include <tuple>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/Kept.h"

namespace varnel::ui {

// The notice of a pending update, between the header and the cards.
class UpdateBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText CONSTANT)
  public:
    UpdateBannerModel(const Core& core, std::function<void()> checkForUpdates, QObject* parent = nullptr)
        : QObject(parent), core_(core), checkForUpdates_(std::move(checkForUpdates)) {}

    bool shown() const { return core_.updateAvailable().has_value(); }
    QString symbol() const { return QStringLiteral("arrow.down.circle.fill"); }
    QString text() const;
    QString actionText() const { return QStringLiteral("Update"); }

    // Does nothing when the model was made with an empty callback, since calling an empty
    // std::function would throw.
    Q_INVOKABLE void check() {
        if (checkForUpdates_) checkForUpdates_();
    }
    // The kept pair starts as false with no text, so a first refresh without an update and with
    // empty text emits nothing.
    void refresh() {
        if (keep(shown_, std::tuple(shown(), text()))) emit changed();
    }

  signals:
    void changed();

  private:
    const Core& core_;
    std::function<void()> checkForUpdates_;
    std::tuple<bool, QString> shown_;
};

} // namespace varnel::ui
