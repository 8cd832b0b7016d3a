#include "app/TooltipControllerModel.h"

namespace marovelle {

QStringList TooltipControllerModel::keys() const {
    return m_shortcut ? shortcutKeys(*m_shortcut) : QStringList();
}

void TooltipControllerModel::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void TooltipControllerModel::setShortcut(const std::optional<QString>& shortcut) {
    if (m_shortcut == shortcut)
        return;
    m_shortcut = shortcut;
    emit shortcutChanged();
}

void TooltipControllerModel::setVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void TooltipControllerModel::setAbove(bool above) {
    if (m_above == above)
        return;
    m_above = above;
    emit aboveChanged();
}

QStringList TooltipControllerModel::shortcutKeys(const QString& shortcut) {
    static const QString modifiers = QStringLiteral("⌘⇧⌥⌃");
    QStringList keys;
    QString collected;
    // Code points, so that a key outside the basic plane stays whole.
    for (const char32_t c : shortcut.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        if (collected.isEmpty() && modifiers.contains(ch))
            keys << ch;
        else
            collected += ch;
    }
    if (!collected.isEmpty())
        keys << collected;
    return keys;
}

}  // namespace marovelle
