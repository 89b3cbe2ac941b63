#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/CandidateListModel.h"

namespace varnel::ui {

// The panel's add-device section: closed, a card that opens it; open, the nearby devices that can be added.
// The engine looks for candidates while the section is open on screen: every opening and closing turns
// that search on or off, and the section leaving the screen (the panel hiding, or no room for another
// device) closes it and turns the search off. Being open already when it comes on screen changes nothing.
class AddDeviceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(varnel::ui::CandidateListModel* candidates READ candidates CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString addSymbol READ addSymbol CONSTANT)
    Q_PROPERTY(QString closeSymbol READ closeSymbol CONSTANT)
    Q_PROPERTY(QString closeText READ closeText CONSTANT)
    Q_PROPERTY(QString searchingText READ searchingText CONSTANT)
    Q_PROPERTY(QString addText READ addText CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
  public:
    explicit AddDeviceModel(Core& core, QObject* parent = nullptr);

    bool open() const { return open_; }
    void setOpen(bool open);
    // Whether the section is on screen; set by the panel's model.
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);

    // The pointer is over the list: its rows keep their order until it leaves.
    bool held() const { return held_; }
    void setHeld(bool held);

    // Nothing nearby to offer yet.
    bool searching() const { return candidates_->rowCount() == 0; }
    CandidateListModel* candidates() const { return candidates_; }

    QString title() const { return QStringLiteral("Add Device"); }
    QString addSymbol() const { return QStringLiteral("plus.circle.fill"); }
    QString closeSymbol() const { return QStringLiteral("xmark.circle.fill"); }
    // The close symbol's name, for a screen reader.
    QString closeText() const { return QStringLiteral("Close Add Device"); }
    QString searchingText() const { return QStringLiteral("Searching for nearby devices\u2026"); }
    QString addText() const { return QStringLiteral("Add"); }
    QString note() const {
        return QStringLiteral(
            "Only Apple devices (iPhone, Apple Watch, AirPods, iPad) can be watched: Varnel "
            "knows them by the data they put in their Bluetooth announcements. Pair a device "
            "with this computer first, in your desktop's Bluetooth settings, so that Varnel "
            "keeps recognising it as its address changes.");
    }

    // Starts watching the listed candidate with this identifier, then closes the section.
    Q_INVOKABLE void add(const QString& id);

    // Follows the engine's candidates once a tick: their signals, and so their order, move with every
    // announcement.
    void refresh();

  signals:
    void openChanged();
    void heldChanged();
    void searchingChanged();

  private:
    void takeCandidates();

    Core& core_;
    bool open_ = false;
    bool onScreen_ = false;
    bool held_ = false;
    CandidateListModel* candidates_;
    bool searchingShown_ = true;
    // The tick at which the candidates were taken.
    std::optional<long> candidatesTick_;
};

} // namespace varnel::ui
