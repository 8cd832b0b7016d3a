#pragma once

#include <QObject>

namespace marovelle {

// Announcements of the interface that any window may make and anything may observe: a menu
// opening, a sheet beginning. Passing bubbles such as the tooltip go away on both. The
// application owns the one instance; views reach it as "interfaceEvents".
class InterfaceEvents : public QObject {
    Q_OBJECT

public:
    explicit InterfaceEvents(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void postMenuOpening() { emit menuOpening(); }
    Q_INVOKABLE void postSheetBeginning() { emit sheetBeginning(); }

signals:
    void menuOpening();
    void sheetBeginning();
};

}  // namespace marovelle
