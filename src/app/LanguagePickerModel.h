#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// The rules of the language row in the settings: it shows the stored choice and stores a
// new one; the running process keeps its language until the next start.
class LanguagePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString preference READ preference NOTIFY preferenceChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY preferenceChanged)
    Q_PROPERTY(bool changed READ changed NOTIFY changedChanged)
    Q_PROPERTY(QVariantList options READ options CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)

public:
    explicit LanguagePickerModel(QObject* parent = nullptr);

    QString preference() const { return m_preference; }
    int currentIndex() const;
    bool changed() const { return m_changed; }
    QVariantList options() const;
    QString label() const;
    QString note() const;

    // The user picked an option (its raw value).
    Q_INVOKABLE void select(const QString& rawValue);

signals:
    void preferenceChanged();
    void changedChanged();

private:
    QString m_preference;
    bool m_changed = false;
};

}  // namespace marovelle
