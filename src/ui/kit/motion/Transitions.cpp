#include "ui/kit/motion/Transitions.h"

namespace marovelle {

QVariantMap Transitions::fadeScale(int phase, double scale) {
    const bool identity = phase == Identity;
    return {{QStringLiteral("opacity"), identity ? 1.0 : 0.0}, {QStringLiteral("scale"), identity ? 1.0 : scale}};
}

QVariantMap Transitions::slide(int phase, double direction) {
    const double x = phase == WillAppear ? direction * slideTravel : phase == DidDisappear ? -direction * slideTravel : 0;
    return {{QStringLiteral("opacity"), phase == Identity ? 1.0 : 0.0}, {QStringLiteral("x"), x}};
}

QVariantMap Transitions::textMorph(int phase) {
    const double y = phase == WillAppear ? morphTravel : phase == DidDisappear ? -morphTravel : 0;
    return {{QStringLiteral("opacity"), phase == Identity ? 1.0 : 0.0}, {QStringLiteral("y"), y}};
}

QVariantMap Transitions::appear(bool shown, bool reduceMotion, double offset, double scale) {
    const bool still = shown || reduceMotion;
    return {{QStringLiteral("opacity"), shown ? 1.0 : 0.0},
            {QStringLiteral("y"), still ? 0.0 : offset},
            {QStringLiteral("scale"), still ? 1.0 : scale}};
}

QVariantMap Transitions::rowAppear(bool shown) {
    return {{QStringLiteral("opacity"), shown ? 1.0 : 0.0}, {QStringLiteral("y"), shown ? 0.0 : rowTravel}};
}

}  // namespace marovelle
