#pragma once

#include <QString>
#include <QStringList>

namespace marovelle {

// A visible text with values: the lookup key has a numbered placeholder in place of each
// value, so that one translation serves every value. Placeholders count from 0 in the
// order the values are appended, whatever stands between them.
class ComposedMessage {
public:
    ComposedMessage() = default;
    ComposedMessage(qsizetype keyCapacity, qsizetype argumentCapacity);

    ComposedMessage& literal(const QString& text);
    ComposedMessage& appendLocalizedStringArgument(const QString& value);
    // Plain decimal digits, a leading "-" when negative, no grouping in any language.
    ComposedMessage& appendLocalizedIntArgument(qint64 value);
    ComposedMessage& appendLocalizedByteArgument(quint8 value);

    const QString& key() const { return m_key; }
    const QStringList& arguments() const { return m_arguments; }

    // The text in the interface language in force.
    QString finish() const;

private:
    QString m_key;
    QStringList m_arguments;
};

}  // namespace marovelle
