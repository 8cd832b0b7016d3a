#include "b2b/protocol/B2BValueCoding.h"

#include <QTextBoundaryFinder>

namespace marovelle::b2bcoding {

qsizetype characterCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

}  // namespace marovelle::b2bcoding
