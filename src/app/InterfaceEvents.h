#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace marovelle {

// Announcements of the interface that any window may make and anything may observe: a menu
// opening, a sheet beginning. Passing bubbles such as the tooltip go away on both.
class InterfaceEvents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static InterfaceEvents& shared();
    // The QML singleton is the process's one instance.
    static InterfaceEvents* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void postMenuOpening() { emit menuOpening(); }
    Q_INVOKABLE void postSheetBeginning() { emit sheetBeginning(); }

signals:
    void menuOpening();
    void sheetBeginning();

private:
    InterfaceEvents() = default;
};

}  // namespace marovelle
