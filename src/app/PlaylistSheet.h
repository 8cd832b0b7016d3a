#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace marovelle {

// A request for one of the playlist sheets: share, export, import, open a shared one.
struct PlaylistSheet {
    enum Case { share, exportFile, exportFolders, importFile, openShared };

    Case kind = share;
    QUuid id;                        // `share`, `exportFile`, `openShared`
    std::vector<QUuid> playlistIDs;  // `exportFolders`
    std::optional<QUrl> file;        // `importFile`; none lets the user choose

    static PlaylistSheet sharing(const QUuid& id) { return {share, id, {}, std::nullopt}; }
    static PlaylistSheet exporting(const QUuid& id) { return {exportFile, id, {}, std::nullopt}; }
    static PlaylistSheet exportingFolders(std::vector<QUuid> ids) {
        return {exportFolders, {}, std::move(ids), std::nullopt};
    }
    static PlaylistSheet importing(std::optional<QUrl> file) { return {importFile, {}, {}, std::move(file)}; }
    static PlaylistSheet openingShared(const QUuid& id) { return {openShared, id, {}, std::nullopt}; }

    QString identity() const;

    bool operator==(const PlaylistSheet&) const = default;
};

}  // namespace marovelle
