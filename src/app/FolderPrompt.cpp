#include "app/FolderPrompt.h"

#include "library/model/Coding.h"

namespace marovelle {

QString FolderPrompt::identity() const {
    if (kind == rename)
        return QStringLiteral("rename-") + coding::uuidText(id);
    return QStringLiteral("create-") + (parent ? coding::uuidText(*parent) : QStringLiteral("root"));
}

}  // namespace marovelle
