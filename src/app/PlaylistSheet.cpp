#include "app/PlaylistSheet.h"

#include <QStringList>

#include "library/model/Coding.h"

namespace marovelle {

QString PlaylistSheet::identity() const {
    switch (kind) {
        case share: return QStringLiteral("share-") + coding::uuidText(id);
        case exportFile: return QStringLiteral("export-") + coding::uuidText(id);
        case exportFolders: {
            QStringList texts;
            for (const QUuid& p : playlistIDs)
                texts << coding::uuidText(p);
            return QStringLiteral("folders-") + texts.join(u'-');
        }
        case importFile: return QStringLiteral("import-") + (file ? file->path() : QStringLiteral("choose"));
        case openShared: return QStringLiteral("open-") + coding::uuidText(id);
    }
    return {};
}

}  // namespace marovelle
