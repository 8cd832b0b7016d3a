#include "ui/kit/styles/ButtonLook.h"

#include <QFont>

#include "ui/kit/Palette.h"

namespace marovelle {

namespace {

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

}  // namespace

double ButtonLook::fontSize() const {
    switch (m_style) {
    case Gradient: return 13;
    case Spectrum: return m_prominent ? 13 : 12;
    case Soft:
    case Glass: break;
    }
    return 12;
}

int ButtonLook::fontWeight() const { return m_style == Soft ? QFont::Medium : QFont::DemiBold; }

QColor ButtonLook::labelColor() const {
    const QColor primary = Palette::color(Palette::Role::primary, m_dark);
    switch (m_style) {
    case Gradient: return Qt::white;
    case Spectrum: return Palette::withOpacity(primary, 0.92);
    case Glass: return white(0.95);
    case Soft: break;
    }
    // The primary colour as tint reads softer than its fill.
    return Palette::labelOnTint(m_tint, 0.85, m_dark);
}

double ButtonLook::padding() const {
    switch (m_style) {
    case Gradient: return 16;
    case Spectrum: return m_prominent ? 14 : 11;
    case Glass: return 13;
    case Soft: break;
    }
    return 11;
}

double ButtonLook::height() const {
    if (m_style == Gradient || (m_style == Spectrum && m_prominent))
        return 34;
    return 30;
}

double ButtonLook::radius() const {
    switch (m_style) {
    case Gradient: return 10;
    case Spectrum: return m_prominent ? 10 : 8;
    case Glass: return -1;
    case Soft: break;
    }
    return 8;
}

double ButtonLook::opacity() const {
    if (m_enabled)
        return 1;
    return m_style == Gradient ? 0.4 : 0.45;
}

double ButtonLook::scale() const {
    if (!m_pressed)
        return 1;
    return m_style == Glass ? 0.96 : 0.97;
}

QColor ButtonLook::fill() const {
    const double h = m_hovering ? 1 : 0;
    switch (m_style) {
    case Gradient: return Qt::transparent;
    case Spectrum: return Palette::color(Palette::Role::raised, m_dark);
    case Glass:
        // Over a translucent dark pane that stands in for the blurred material.
        return m_tint.alpha() > 0 ? Qt::transparent : white(0.10 + 0.07 * h);
    case Soft: break;
    }
    return Palette::withOpacity(m_tint, m_pressed ? 0.18 : m_hovering ? 0.13 : 0.08);
}

QVariantMap ButtonLook::fillGradient() const {
    switch (m_style) {
    case Gradient: return Palette::gradient(Palette::GradientRole::button, m_dark).toVariant();
    case Spectrum: return Palette::gradient(Palette::GradientRole::spectrum, m_dark).toVariant();
    case Glass:
        if (m_tint.alpha() > 0) {
            const double h = m_hovering ? 1 : 0;
            return Palette::Gradient{{Palette::withOpacity(m_tint, 0.42 + 0.16 * h), Palette::withOpacity(m_tint, 0.24 + 0.14 * h)},
                                     QPointF(0.5, 0),
                                     QPointF(0.5, 1)}
                .toVariant();
        }
        return {};
    case Soft: break;
    }
    return {};
}

double ButtonLook::fillGradientOpacity() const {
    if (m_style == Spectrum)
        return m_pressed ? 0.26 : m_hovering ? 0.18 : 0.10;
    return 1;
}

QColor ButtonLook::hoverWash() const {
    // Pressing shows only the dark wash.
    return m_style == Gradient ? white(m_hovering && !m_pressed ? 0.14 : 0) : Qt::transparent;
}

QColor ButtonLook::pressWash() const {
    return m_style == Gradient ? QColor::fromRgbF(0, 0, 0, m_pressed ? 0.14f : 0.0f) : Qt::transparent;
}

QColor ButtonLook::border() const {
    if (m_style == Glass)
        return white(0.20 + 0.14 * (m_hovering ? 1 : 0));
    return Qt::transparent;
}

QVariantMap ButtonLook::borderGradient() const {
    return m_style == Spectrum ? Palette::gradient(Palette::GradientRole::spectrum, m_dark).toVariant() : QVariantMap();
}

double ButtonLook::borderOpacity() const {
    if (m_style == Spectrum)
        return m_hovering ? 1 : 0.6;
    return 1;
}

double ButtonLook::borderWidth() const { return m_style == Spectrum || m_style == Glass ? 1 : 0; }

}  // namespace marovelle
