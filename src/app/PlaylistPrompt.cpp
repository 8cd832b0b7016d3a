#include "app/PlaylistPrompt.h"

#include "library/model/Coding.h"

namespace marovelle {

QString PlaylistPrompt::identity() const {
    switch (kind) {
        case create: {
            QString s = QStringLiteral("create-");
            for (const QUuid& t : trackIDs)
                s += coding::uuidText(t);
            return s;
        }
        case rename: return QStringLiteral("rename-") + coding::uuidText(id);
        case createInFolder: return QStringLiteral("create-in-") + coding::uuidText(id);
    }
    return {};
}

}  // namespace marovelle
