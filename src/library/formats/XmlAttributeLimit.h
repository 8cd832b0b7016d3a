#pragma once

#include <QIODevice>

namespace marovelle {

// Hands a document through to an XML parser and ends it at the first start tag with more
// than `maxAttributes` attributes. The parser checks a tag's attributes for repeats pair
// by pair, so without a bound one tag of a megabyte costs minutes.
class XmlAttributeLimit : public QIODevice {
public:
    XmlAttributeLimit(QIODevice& source, qsizetype maxAttributes);

    // The document ended here because a tag had too many attributes.
    bool exceeded() const { return m_exceeded; }
    // The line of that tag, from 1.
    qint64 line() const { return m_line; }

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    enum class State { text, tagOpen, startTag, quoted, endTag, bang, comment, cdata, declaration, instruction };

    void scan(char c);

    QIODevice& m_source;
    qsizetype m_maxAttributes;
    State m_state = State::text;
    char m_quote = 0;
    QByteArray m_bang;  // what follows "<!" until it tells a comment, CDATA or declaration
    char m_previous[2] = {0, 0};
    qsizetype m_attributes = 0;
    qint64 m_line = 1;
    bool m_exceeded = false;
};

}  // namespace marovelle
