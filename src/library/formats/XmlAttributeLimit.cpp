#include "library/formats/XmlAttributeLimit.h"

namespace marovelle {

XmlAttributeLimit::XmlAttributeLimit(QIODevice& source, qsizetype maxAttributes)
    : m_source(source), m_maxAttributes(maxAttributes) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool XmlAttributeLimit::atEnd() const {
    return m_exceeded || m_source.atEnd();
}

qint64 XmlAttributeLimit::bytesAvailable() const {
    return m_exceeded ? 0 : m_source.bytesAvailable();
}

qint64 XmlAttributeLimit::readData(char* data, qint64 maxSize) {
    if (m_exceeded)
        return 0;
    const qint64 n = m_source.read(data, maxSize);
    for (qint64 i = 0; i < n; ++i) {
        scan(data[i]);
        // Nothing of the tag reaches the parser: its end looks like a cut-off document.
        if (m_exceeded)
            return 0;
    }
    return n;
}

qint64 XmlAttributeLimit::writeData(const char*, qint64) {
    return -1;
}

// Counts the "=" of a start tag outside quoted values: in a well-formed document those
// are exactly its attributes. Comments, CDATA sections, declarations and processing
// instructions are stepped over, since they may hold "<" and "=" freely.
void XmlAttributeLimit::scan(char c) {
    if (c == '\n')
        ++m_line;
    const char before = m_previous[1];
    const char beforeThat = m_previous[0];
    m_previous[0] = before;
    m_previous[1] = c;
    switch (m_state) {
    case State::text:
        if (c == '<')
            m_state = State::tagOpen;
        break;
    case State::tagOpen:
        if (c == '!') {
            m_bang.clear();
            m_state = State::bang;
        } else if (c == '?') {
            m_state = State::instruction;
        } else if (c == '/') {
            m_state = State::endTag;
        } else {
            m_attributes = 0;
            m_state = c == '>' ? State::text : State::startTag;
        }
        break;
    case State::startTag:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = State::quoted;
        } else if (c == '=') {
            if (++m_attributes > m_maxAttributes)
                m_exceeded = true;
        } else if (c == '>') {
            m_state = State::text;
        }
        break;
    case State::quoted:
        if (c == m_quote)
            m_state = State::startTag;
        break;
    case State::endTag:
        if (c == '>')
            m_state = State::text;
        break;
    case State::bang:
        m_bang.append(c);
        if (m_bang == "--") {
            // The "-->" must not reuse these two dashes.
            m_previous[0] = m_previous[1] = 0;
            m_state = State::comment;
        } else if (m_bang == "[CDATA[") {
            m_state = State::cdata;
        } else if (!QByteArrayView("--").startsWith(m_bang) && !QByteArrayView("[CDATA[").startsWith(m_bang)) {
            m_state = c == '>' ? State::text : State::declaration;
        }
        break;
    case State::comment:
        if (c == '>' && before == '-' && beforeThat == '-')
            m_state = State::text;
        break;
    case State::cdata:
        if (c == '>' && before == ']' && beforeThat == ']')
            m_state = State::text;
        break;
    case State::declaration:
        if (c == '>')
            m_state = State::text;
        break;
    case State::instruction:
        if (c == '>' && before == '?')
            m_state = State::text;
        break;
    }
}

}  // namespace marovelle
