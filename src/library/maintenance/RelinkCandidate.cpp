#include "library/maintenance/RelinkCandidate.h"

#include "library/maintenance/LibraryRelink.h"

namespace marovelle {

RelinkCandidate RelinkCandidate::fromPath(const QString& standardisedPath) {
    return {standardisedPath, LibraryRelink::pathKey(standardisedPath), LibraryRelink::fileNameKey(standardisedPath),
            LibraryRelink::nameKey(standardisedPath.section(u'/', -1), true)};
}

}  // namespace marovelle
