#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/Kept.h"

namespace varnel::ui {

// A value between a minus and a plus button.
class StepperModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString minusHelp READ minusHelp CONSTANT)
    Q_PROPERTY(QString plusHelp READ plusHelp CONSTANT)
    // The buttons' names for a screen reader: their help's first words.
    Q_PROPERTY(QString minusName READ minusName CONSTANT)
    Q_PROPERTY(QString plusName READ plusName CONSTANT)
  public:
    using QObject::QObject;

    virtual QString heading() const = 0;
    virtual QString value() const = 0;
    virtual QString minusHelp() const = 0;
    virtual QString plusHelp() const = 0;
    virtual QString minusName() const { return minusHelp(); }
    virtual QString plusName() const { return plusHelp(); }
    Q_INVOKABLE virtual void minus() = 0;
    Q_INVOKABLE virtual void plus() = 0;

    virtual void refresh() {
        if (keep(shown_, value())) emit changed();
    }

  signals:
    void changed();

  private:
    QString shown_;
};

// The current location's lock range, one dBm a step between -95 and -45 dBm; each step is one engine
// command.
class RangeStepperModel : public varnel::ui::StepperModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(bool learned READ learned NOTIFY learnedChanged)
    Q_PROPERTY(QString learnedText READ learnedText CONSTANT)
  public:
    explicit RangeStepperModel(Core& core, QObject* parent = nullptr) : StepperModel(parent), core_(core) {}

    QString heading() const override { return QStringLiteral("Lock range"); }
    QString value() const override;
    QString minusHelp() const override { return smallerHelp(); }
    QString plusHelp() const override { return largerHelp(); }
    QString minusName() const override { return smallerName(); }
    QString plusName() const override { return largerName(); }
    void minus() override;
    void plus() override;

    static QString smallerName() { return QStringLiteral("Smaller range"); }
    static QString largerName() { return QStringLiteral("Larger range"); }
    static QString smallerHelp() { return smallerName() + QStringLiteral(": locks closer to the computer"); }
    static QString largerHelp() { return largerName() + QStringLiteral(": locks farther from the computer"); }

    // The range is the one learned for this location.
    bool learned() const;
    QString learnedText() const { return QStringLiteral("Learned"); }

    void refresh() override {
        StepperModel::refresh();
        if (keep(learnedShown_, learned())) emit learnedChanged();
    }

  signals:
    void learnedChanged();

  private:
    Core& core_;
    bool learnedShown_ = false;
};

// The current location's lock delay: one second a step up to 10 s, five above, between 2 and 60 s; each step
// is one engine command.
class DelayStepperModel : public varnel::ui::StepperModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
  public:
    explicit DelayStepperModel(Core& core, QObject* parent = nullptr) : StepperModel(parent), core_(core) {}

    QString heading() const override { return QStringLiteral("Lock after"); }
    QString value() const override;
    QString minusHelp() const override { return QStringLiteral("Lock sooner"); }
    QString plusHelp() const override { return QStringLiteral("Lock later"); }
    void minus() override;
    void plus() override;

  private:
    Core& core_;
};

// The range the learn result will apply, one dBm a step between the lock range's limits. It starts at the
// walk's suggestion, and changes nothing until the result is applied.
class PickedRangeModel : public varnel::ui::StepperModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the learn window's model")
  public:
    explicit PickedRangeModel(std::function<std::optional<int>()> suggestion, QObject* parent = nullptr)
        : StepperModel(parent), suggestion_(std::move(suggestion)) {}

    QString heading() const override { return QStringLiteral("Change range"); }
    QString value() const override;
    QString minusHelp() const override { return RangeStepperModel::smallerHelp(); }
    QString plusHelp() const override { return RangeStepperModel::largerHelp(); }
    QString minusName() const override { return RangeStepperModel::smallerName(); }
    QString plusName() const override { return RangeStepperModel::largerName(); }
    void minus() override;
    void plus() override;

    // The range picked, or else the suggestion.
    std::optional<int> threshold() const;
    // Back to the suggestion, as for a new walk.
    void reset() { picked_.reset(); }

  signals:
    void picked();

  private:
    void pick(int threshold);

    std::function<std::optional<int>()> suggestion_;
    std::optional<int> picked_;
};

} // namespace varnel::ui
