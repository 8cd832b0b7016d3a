#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

// A request for the folder name dialog.
struct FolderPrompt {
    enum Case { create, rename };

    Case kind = create;
    std::optional<QUuid> parent;  // `create`; none is the top level
    QUuid id;                     // `rename`

    static FolderPrompt creating(std::optional<QUuid> parent) { return {create, parent, {}}; }
    static FolderPrompt renaming(const QUuid& folder) { return {rename, std::nullopt, folder}; }

    QString identity() const;

    bool operator==(const FolderPrompt&) const = default;
};

}  // namespace marovelle
