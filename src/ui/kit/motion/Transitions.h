#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// What the kit's transitions and appear effects show in each phase: content that is
// inserted comes from its will-appear values to the identity, content that is removed goes
// from the identity to its did-disappear values.
class Transitions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Phase { WillAppear, Identity, DidDisappear };
    Q_ENUM(Phase)

    static constexpr double slideTravel = 44;
    static constexpr double morphTravel = 7;
    static constexpr double rowTravel = 10;

    using QObject::QObject;

    // {opacity, scale}: fading in from `scale`, out back to it.
    Q_INVOKABLE static QVariantMap fadeScale(int phase, double scale);
    // {opacity, x}: in from direction × 44, out to direction × −44.
    Q_INVOKABLE static QVariantMap slide(int phase, double direction);
    // {opacity, y}: a new text rises from 7 below, the old one rises 7 and goes.
    Q_INVOKABLE static QVariantMap textMorph(int phase);
    // {opacity, y, scale} of an appear effect; with reduced motion only the opacity moves.
    Q_INVOKABLE static QVariantMap appear(bool shown, bool reduceMotion, double offset, double scale);
    // {opacity, y} of a row's appear effect: it always travels 10 points.
    Q_INVOKABLE static QVariantMap rowAppear(bool shown);
};

}  // namespace marovelle
