#include "app/DJKeyMonitor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "app/UIState.h"
#include "audio/engine/companions/DJKeyboardBinding.h"
#include "audio/engine/companions/DJKeymap.h"

namespace marovelle {

DJKeyMonitor::DJKeyMonitor(UIState& ui, DJKeymap& keymap, DJKeyboardPerformer& performer, QObject* parent)
    : QObject(parent), m_ui(&ui), m_keymap(keymap), m_performer(performer) {}

std::uint32_t DJKeyMonitor::modifiers(Qt::KeyboardModifiers qt) {
    std::uint32_t flags = 0;
    if (qt & Qt::ShiftModifier)
        flags |= DJKeyboardBinding::shift;
    if (qt & Qt::AltModifier)
        flags |= DJKeyboardBinding::option;
    if (qt & Qt::ControlModifier)
        flags |= DJKeyboardBinding::command;
    if (qt & Qt::MetaModifier)
        flags |= DJKeyboardBinding::control;
    return flags;
}

std::uint32_t DJKeyMonitor::keyCode(const QKeyEvent& event) {
    return event.nativeScanCode() ? event.nativeScanCode() : std::uint32_t(event.key());
}

bool DJKeyMonitor::keyPress(const QKeyEvent& event) {
    if (!m_ui || !m_ui->djMode())
        return false;
    const QString name = DJKeymap::keyName(event.key(), event.text(), event.nativeScanCode());
    const DJKeyboardBinding* binding = m_keymap.find(name, modifiers(event.modifiers()));
    if (!binding)
        return false;
    m_performer.press(binding->action, keyCode(event));
    return true;
}

bool DJKeyMonitor::keyRelease(const QKeyEvent& event) {
    // The window system repeats a held key as release and press pairs: the key stays down.
    if (!m_ui || !m_ui->djMode() || event.isAutoRepeat())
        return false;
    m_performer.release(keyCode(event));
    return false;
}

bool DJKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    // A window hands its keys on to its items through the application again: take them once,
    // at the window.
    if ((!press && event->type() != QEvent::KeyRelease) || !qobject_cast<QWindow*>(watched))
        return QObject::eventFilter(watched, event);
    // Keys typed into a text field stay there.
    if (QObject* focus = QGuiApplication::focusObject(); focus && focus->property("cursorPosition").isValid())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    return press ? keyPress(key) : keyRelease(key);
}

}  // namespace marovelle
