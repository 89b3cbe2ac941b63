#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "ui/EngineBridge.h"
#include "ui/models/LearnRowsModel.h"
#include "ui/models/ShownModel.h"
#include "ui/models/StepperModel.h"
#include "ui/models/WalkEstimate.h"

namespace varnel::ui {

// "Keep your A, B and C on you.": the first step of the walk for the labels of the active devices.
QString keepOnYouText(const QStringList& labels);
// The walk's countdown: the time left rounded up to a whole second, as "m:ss"; never below 0:00.
QString countdownText(double remaining);

// The range-learning window: which of its four screens shows and everything on them, all derived from the
// engine's walk (`Core::learn`), and one engine command per button. The window is closed through
// `closeWindow`, which cancels a walk still there.
class LearnModel : public varnel::ui::ShownModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the learn window")
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)

    // Before the walk.
    Q_PROPERTY(QString introSymbol READ introSymbol CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString locationSymbol READ locationSymbol NOTIFY changed)
    Q_PROPERTY(QString locationText READ locationText NOTIFY changed)
    // The numbered steps: each a map with `badge` (its number) and `text`.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString startText READ startText CONSTANT)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)

    // During the walk.
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(QString countdown READ countdown NOTIFY changed)
    Q_PROPERTY(QString walkSymbol READ walkSymbol CONSTANT)
    Q_PROPERTY(QString walkingText READ walkingText CONSTANT)
    Q_PROPERTY(QString nowHeader READ nowHeader CONSTANT)
    Q_PROPERTY(QString weakestHeader READ weakestHeader CONSTANT)
    Q_PROPERTY(varnel::ui::LearnRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString finishText READ finishText CONSTANT)
    Q_PROPERTY(bool canFinish READ canFinish NOTIFY changed)
    Q_PROPERTY(QString finishHelp READ finishHelp NOTIFY changed)

    // After a walk with a suggestion.
    Q_PROPERTY(QString resultSymbol READ resultSymbol CONSTANT)
    Q_PROPERTY(QString resultTitle READ resultTitle CONSTANT)
    Q_PROPERTY(QString currentText READ currentText NOTIFY changed)
    Q_PROPERTY(QString currentCaption READ currentCaption CONSTANT)
    Q_PROPERTY(QString arrowSymbol READ arrowSymbol CONSTANT)
    Q_PROPERTY(QString suggestedText READ suggestedText NOTIFY changed)
    Q_PROPERTY(QString suggestedCaption READ suggestedCaption NOTIFY changed)
    Q_PROPERTY(QString discardText READ discardText CONSTANT)
    Q_PROPERTY(QString applyText READ applyText NOTIFY changed)
    // The range shown large is the one picked, which starts at the suggestion and is the one applied; what it
    // costs, from the walk's readings and the desk minutes before it, is worked out for it.
    Q_PROPERTY(varnel::ui::WalkEstimate* estimate READ estimate CONSTANT)
    Q_PROPERTY(varnel::ui::PickedRangeModel* pick READ pick CONSTANT)

    // After a walk in which no device was heard enough.
    Q_PROPERTY(QString notHeardSymbol READ notHeardSymbol CONSTANT)
    Q_PROPERTY(QString notHeardTitle READ notHeardTitle CONSTANT)
    Q_PROPERTY(QString notHeardText READ notHeardText CONSTANT)
    Q_PROPERTY(QString closeText READ closeText CONSTANT)
    Q_PROPERTY(QString tryAgainText READ tryAgainText CONSTANT)

  public:
    enum Screen { Intro, Recording, Result, NotHeard };
    Q_ENUM(Screen)

    // A new model is active.
    LearnModel(EngineBridge& bridge, std::function<void()> closeWindow, QObject* parent = nullptr);

    Screen screen() const;
    QString cancelText() const { return QStringLiteral("Cancel"); }

    QString introSymbol() const { return QStringLiteral("figure.walk.motion"); }
    QString title() const { return QStringLiteral("Learn My Range"); }
    QString locationSymbol() const;
    QString locationText() const;
    QVariantList steps() const;
    QStringList stepTexts() const;
    QString startText() const { return QStringLiteral("Start Walking"); }
    bool canStart() const { return !core().activeDevices().empty(); }

    // The part of the walk done, 0 to 1.
    qreal progress() const;
    QString countdown() const;
    QString walkSymbol() const { return QStringLiteral("figure.walk"); }
    QString walkingText() const { return QStringLiteral("Keep walking around your area."); }
    QString nowHeader() const { return QStringLiteral("Now"); }
    QString weakestHeader() const { return QStringLiteral("Weakest"); }
    LearnRowsModel* rows() const { return rows_; }
    QString finishText() const { return QStringLiteral("Finish Now"); }
    bool canFinish() const;
    QString finishHelp() const;

    QString resultSymbol() const { return QStringLiteral("checkmark.circle.fill"); }
    QString resultTitle() const { return QStringLiteral("Range Learned"); }
    QString currentText() const;
    QString currentCaption() const { return QStringLiteral("Current"); }
    QString arrowSymbol() const { return QStringLiteral("arrow.right"); }
    // The range picked, said to be the suggestion while it is.
    QString suggestedText() const;
    QString suggestedCaption() const;
    QString discardText() const { return QStringLiteral("Discard"); }
    QString applyText() const;
    WalkEstimate* estimate() const { return estimate_; }
    PickedRangeModel* pick() const { return pick_; }

    QString notHeardSymbol() const { return QStringLiteral("exclamationmark.triangle.fill"); }
    QString notHeardTitle() const { return QStringLiteral("Couldn't Hear Your Devices"); }
    QString notHeardText() const {
        return QStringLiteral("Make sure Bluetooth is on and your devices are with you, then try again.");
    }
    QString closeText() const { return QStringLiteral("Close"); }
    QString tryAgainText() const { return QStringLiteral("Try Again"); }

    // The suggested threshold for the active devices, once the walk has ended.
    std::optional<int> suggestion() const;

    // The buttons. Each does nothing on a screen that does not show it, or while it is disabled.
    Q_INVOKABLE void start();     // intro: "Start Walking"
    Q_INVOKABLE void cancel();    // intro: closes the window; walk: ends it, back to the intro
    Q_INVOKABLE void finishNow(); // walk: "Finish Now"
    Q_INVOKABLE void discard();   // result: ends the walk and closes the window
    Q_INVOKABLE void apply();     // result: stores the range picked and closes the window
    Q_INVOKABLE void close();     // not heard: ends the walk and closes the window
    Q_INVOKABLE void tryAgain();  // not heard: a new walk
    // The keys: Escape presses the screen's cancel button, Return its default button. They tell whether a
    // button took the key.
    Q_INVOKABLE bool cancelKey();
    Q_INVOKABLE bool defaultKey();

    void refresh();

  signals:
    void changed();

  private:
    void catchUp() override { refresh(); }
    // No estimate is worked out while the window is hidden.
    void hidden() override { estimate_->follow(std::nullopt, std::nullopt); }
    Core& core() const { return bridge_.core(); }
    std::vector<LearnRow> rowsNow() const;

    EngineBridge& bridge_;
    std::function<void()> closeWindow_;
    LearnRowsModel* rows_;
    WalkEstimate* estimate_;
    PickedRangeModel* pick_;
    std::optional<double> pickedFor_; // the walk on the result screen, by its start
};

} // namespace varnel::ui
