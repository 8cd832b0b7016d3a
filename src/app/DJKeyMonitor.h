#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "audio/engine/DJKeyboardPerformer.h"

class QKeyEvent;

namespace marovelle {

class DJKeymap;
class UIState;

// The main window's key handling in DJ mode: every key press in the program's windows is
// looked up in the keyboard map while DJ mode shows and, when bound, carried out instead of
// reaching the window. Text fields keep their keys. Main thread only.
class DJKeyMonitor : public QObject {
    Q_OBJECT

public:
    DJKeyMonitor(UIState& ui, DJKeymap& keymap, DJKeyboardPerformer& performer, QObject* parent = nullptr);

    // True when the key was taken.
    bool keyPress(const QKeyEvent& event);
    bool keyRelease(const QKeyEvent& event);

    // The map's modifier flags for Qt's: Ctrl stands for command, the Meta key for control.
    static std::uint32_t modifiers(Qt::KeyboardModifiers qt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::uint32_t keyCode(const QKeyEvent& event);

    QPointer<UIState> m_ui;
    DJKeymap& m_keymap;
    DJKeyboardPerformer& m_performer;
};

}  // namespace marovelle
