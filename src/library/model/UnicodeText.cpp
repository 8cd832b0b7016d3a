#include "library/model/UnicodeText.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace marovelle {

qsizetype characterCount(QStringView text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool containsControlOrFormat(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const QChar::Category c = QChar::category(code);
        if (c == QChar::Other_Control || c == QChar::Other_Format)
            return true;
    }
    return false;
}

QString firstCharacters(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype seen = 0; seen < count; ++seen) {
        if (finder.toNextBoundary() < 0)
            return text;
    }
    return text.left(finder.position());
}

}  // namespace marovelle
