#include "app/SmartPlaylistPrompt.h"

#include "library/model/Coding.h"

namespace marovelle {

QString SmartPlaylistPrompt::identity() const {
    switch (kind) {
        case create:
            return QStringLiteral("create-%1-%2-%3")
                .arg(query, sort ? TrackSort::rawValue(*sort) : QString(),
                     ascending ? QStringLiteral("true") : QStringLiteral("false"));
        case edit: return QStringLiteral("edit-") + coding::uuidText(id);
        case rename: return QStringLiteral("rename-") + coding::uuidText(id);
    }
    return {};
}

}  // namespace marovelle
