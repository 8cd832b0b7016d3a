#include "ui/kit/styles/CardLook.h"

#include "ui/kit/Palette.h"

namespace marovelle {

namespace {

QColor primaryAt(bool dark, double opacity) {
    return Palette::withOpacity(Palette::color(Palette::Role::primary, dark), opacity);
}

}  // namespace

QColor CardLook::base() const {
    if (m_highlighted && !m_selected)
        return Palette::withOpacity(Palette::color(Palette::Role::accent, m_dark), 0.12);
    return Palette::color(Palette::Role::surface, m_dark);
}

QColor CardLook::tint() const {
    if (m_selected)
        return Palette::withOpacity(Palette::color(Palette::Role::accent, m_dark), 0.16);
    return m_hovered ? primaryAt(m_dark, 0.035) : QColor(Qt::transparent);
}

QColor CardLook::border() const {
    const QColor accent = Palette::color(Palette::Role::accent, m_dark);
    if (m_selected)
        return accent;
    if (m_highlighted)
        return Palette::withOpacity(accent, 0.35);
    return primaryAt(m_dark, m_hovered ? 0.12 : 0.07);
}

}  // namespace marovelle
