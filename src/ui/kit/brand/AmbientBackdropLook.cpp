#include "ui/kit/brand/AmbientBackdropLook.h"

#include "ui/kit/Palette.h"

namespace marovelle {

void AmbientBackdropLook::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

void AmbientBackdropLook::setTint(const QColor& tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    emit changed();
}

QVariantList AmbientBackdropLook::tintColors() const {
    if (!hasTint())
        return {};
    const double k = strength();
    const QColor b = Palette::color(Palette::Role::windowBackground, m_dark);
    const QColor accent = Palette::color(Palette::Role::accent, m_dark);
    const auto t = [this, k](double f) { return Palette::withOpacity(m_tint, f * k); };
    return {b, t(0.7), b, t(0.45), b, Palette::withOpacity(accent, 0.3 * k), b, t(0.35), b};
}

QVariantList AmbientBackdropLook::baseColors() const {
    const double k = strength();
    const QColor b = Palette::color(Palette::Role::windowBackground, m_dark);
    const auto c = [this, k](Palette::Role role, double f) { return Palette::withOpacity(Palette::color(role, m_dark), f * k); };
    return {b, c(Palette::Role::warning, 0.45), b, c(Palette::Role::accentSoft, 0.35), b,
            c(Palette::Role::accent, 0.4),     b, c(Palette::Role::highlight, 0.25), b};
}

QVariantList AmbientBackdropLook::activeColors() const {
    const double k = strength();
    const QColor b = Palette::color(Palette::Role::windowBackground, m_dark);
    const auto c = [this, k](Palette::Role role, double f) { return Palette::withOpacity(Palette::color(role, m_dark), f * k); };
    return {b,
            c(Palette::Role::warning, 0.75),
            c(Palette::Role::accent, 0.3),
            c(Palette::Role::accentSoft, 0.6),
            b,
            c(Palette::Role::accent, 0.7),
            c(Palette::Role::highlight, 0.3),
            c(Palette::Role::highlight, 0.5),
            b};
}

}  // namespace marovelle
