#include "library/model/ComposedMessage.h"

#include "text/TextLookup.h"

namespace marovelle {

ComposedMessage::ComposedMessage(qsizetype keyCapacity, qsizetype argumentCapacity) {
    m_key.reserve(keyCapacity);
    m_arguments.reserve(argumentCapacity);
}

ComposedMessage& ComposedMessage::literal(const QString& text) {
    m_key += text;
    return *this;
}

ComposedMessage& ComposedMessage::appendLocalizedStringArgument(const QString& value) {
    m_key += u'{' + QString::number(m_arguments.size()) + u'}';
    m_arguments.append(value);
    return *this;
}

ComposedMessage& ComposedMessage::appendLocalizedIntArgument(qint64 value) {
    return appendLocalizedStringArgument(QString::number(value));
}

ComposedMessage& ComposedMessage::appendLocalizedByteArgument(quint8 value) {
    return appendLocalizedStringArgument(QString::number(value));
}

QString ComposedMessage::finish() const {
    return localizedText(m_key, m_arguments);
}

}  // namespace marovelle
