#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// The switch between the simple and the full interface. It never writes the level itself:
// a choice goes to the UI state's `setProMode` (which ignores an unchanged value, pulses and
// animates), and the switch follows the state's `proMode` as it changes, wherever from.
class ViewModeSwitchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The UI state: an object with the property `proMode` and the method `setProMode(bool)`.
    Q_PROPERTY(QObject* ui READ ui WRITE setUi NOTIFY uiChanged)
    Q_PROPERTY(bool pro READ pro NOTIFY proChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString simpleText READ simpleText CONSTANT)
    Q_PROPERTY(QString proText READ proText CONSTANT)
    Q_PROPERTY(QString help READ help CONSTANT)
    Q_PROPERTY(QString helpLabel READ helpLabel CONSTANT)
    Q_PROPERTY(QString helpShortcut READ helpShortcut CONSTANT)

public:
    enum Look { Settings, Deck, Stage };
    Q_ENUM(Look)

    using QObject::QObject;

    QObject* ui() const { return m_ui; }
    void setUi(QObject* ui);
    // Before any UI state exists the full interface shows.
    bool pro() const { return m_pro; }

    QString title() const;
    QString simpleText() const;
    QString proText() const;
    QString help() const;
    QString helpLabel() const;
    QString helpShortcut() const;

    Q_INVOKABLE void choose(bool pro);

signals:
    void uiChanged();
    void proChanged();

private slots:
    void follow();

private:
    QPointer<QObject> m_ui;
    QMetaObject::Connection m_connection;
    bool m_pro = true;
};

}  // namespace marovelle
