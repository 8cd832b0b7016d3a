#include "library/maintenance/RelinkDraft.h"

#include <QSet>

namespace marovelle {

std::vector<QString> RelinkDraft::pathsToCheck() const {
    std::vector<QString> out;
    QSet<QString> seen;
    for (const Item& item : items) {
        if (item.tiers.empty())
            continue;
        for (const QString& path : item.tiers.front().paths) {
            if (!seen.contains(path)) {
                seen.insert(path);
                out.push_back(path);
            }
        }
    }
    return out;
}

}  // namespace marovelle
