#include "ui/kit/Palette.h"

#include <QPalette>
#include <QQmlEngine>

namespace marovelle {

namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

}  // namespace

Palette::Palette(QObject* parent) : QObject(parent) {}

QColor Palette::color(Role role, bool dark) {
    switch (role) {
    case Role::accent: return dark ? rgb(0.32, 0.66, 0.96) : rgb(0.08, 0.38, 0.72);
    case Role::warning: return dark ? rgb(0.89, 0.61, 0.28) : rgb(0.60, 0.36, 0.00);
    case Role::success: return dark ? rgb(0.22, 0.76, 0.60) : rgb(0.03, 0.45, 0.34);
    case Role::highlight: return dark ? rgb(0.36, 0.72, 0.98) : rgb(0.05, 0.40, 0.70);
    case Role::gold: return dark ? rgb(0.89, 0.71, 0.28) : rgb(0.52, 0.38, 0.00);
    case Role::buttonTop: return dark ? rgb(0.12, 0.44, 0.85) : rgb(0.08, 0.38, 0.72);
    case Role::buttonBottom: return dark ? rgb(0.17, 0.38, 0.72) : rgb(0.12, 0.33, 0.62);
    case Role::backdrop: return dark ? rgb(0.039, 0.044, 0.053) : rgb(0.93, 0.94, 0.95);
    // The light variants are the desktop's plain window and control backgrounds.
    case Role::windowBackground: return dark ? rgb(0.047, 0.053, 0.064) : rgb(0.925, 0.925, 0.925);
    case Role::surface: return dark ? rgb(0.078, 0.088, 0.105) : rgb(1, 1, 1);
    case Role::raised: return dark ? rgb(0.12, 0.135, 0.16) : rgb(1, 1, 1);
    case Role::primary: return dark ? rgb(1, 1, 1) : rgb(0, 0, 0);
    case Role::secondary: return dark ? QColor::fromRgbF(1, 1, 1, 0.55f) : QColor::fromRgbF(0, 0, 0, 0.5f);
    case Role::accentDeep: return rgb(0.23, 0.48, 0.76);
    case Role::accentSoft: return rgb(0.38, 0.64, 0.82);
    case Role::spectrumMint: return rgb(0.62, 0.97, 0.79);
    case Role::spectrumBlue: return rgb(0.30, 0.55, 1.00);
    case Role::spectrumViolet: return rgb(0.62, 0.45, 1.00);
    case Role::spectrumPink: return rgb(1.00, 0.47, 0.66);
    case Role::orange: return rgb(1.00, 0.56, 0.14);
    }
    return {};
}

QColor Palette::withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

Palette::Gradient Palette::gradient(GradientRole role, bool dark) {
    const QPointF topLeading(0, 0), bottomTrailing(1, 1);
    switch (role) {
    case GradientRole::accent:
        return {{color(Role::accent, dark), color(Role::accentDeep, dark)}, topLeading, bottomTrailing};
    case GradientRole::button:
        return {{color(Role::buttonTop, dark), color(Role::buttonBottom, dark)}, topLeading, bottomTrailing};
    case GradientRole::highlight:
        return {{color(Role::highlight, dark), color(Role::accentSoft, dark)}, topLeading, bottomTrailing};
    case GradientRole::warm:
        return {{rgb(1.00, 0.66, 0.18), rgb(0.98, 0.38, 0.22)}, topLeading, bottomTrailing};
    case GradientRole::spectrum:
        return {{color(Role::spectrumMint, dark), color(Role::highlight, dark), color(Role::spectrumBlue, dark),
                 color(Role::spectrumViolet, dark), color(Role::spectrumPink, dark)},
                QPointF(0, 0.5),
                QPointF(1, 0.5)};
    }
    return {};
}

QVariantMap Palette::Gradient::toVariant() const {
    QVariantList colours;
    for (const QColor& c : stops)
        colours << c;
    return {{QStringLiteral("stops"), colours}, {QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

Palette::Gradient Palette::Gradient::fromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    Gradient g;
    for (const QVariant& c : map.value(QStringLiteral("stops")).toList())
        g.stops.push_back(c.value<QColor>());
    g.start = map.value(QStringLiteral("start"), QPointF(0, 0)).toPointF();
    g.end = map.value(QStringLiteral("end"), QPointF(1, 1)).toPointF();
    return g;
}

bool Palette::schemeIsDark(const QString& preferred, const QPalette& desktop) {
    if (preferred == u"dark")
        return true;
    if (preferred == u"light")
        return false;
    return desktop.color(QPalette::Window).lightnessF() < 0.5;
}

Palette* Palette::of(QQmlEngine& engine) {
    const int id = qmlTypeId("Marovelle.Kit", 1, 0, "Palette");
    return id < 0 ? nullptr : engine.singletonInstance<Palette*>(id);
}

void Palette::setDark(bool dark) {
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit schemeChanged();
}

}  // namespace marovelle
