#include "b2b/protocol/B2BValueCoding.h"

#include "library/model/UnicodeText.h"

#include <QTextBoundaryFinder>

namespace marovelle::b2bcoding {

qsizetype characterCount(QStringView text) {
    return marovelle::characterCount(text);
}

}  // namespace marovelle::b2bcoding
