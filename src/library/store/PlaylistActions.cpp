#include "library/store/PlaylistActions.h"

#include <functional>

#include <memory>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/store/LibraryManager.h"

namespace marovelle::PlaylistActions {

namespace {

void toast(const Environment& env, const QString& icon, const QString& text, const std::optional<QString>& reveal,
           std::function<void()> undo) {
    if (!env.showToast)
        return;
    const bool reader = env.screenReaderRunning && env.screenReaderRunning();
    const int lifetime = toastLifetime(reader, reveal.has_value() || bool(undo));
    env.showToast(icon, text, reveal, std::move(undo), lifetime);
}

void haptic(const Environment& env, const QString& kind) {
    if (env.haptic)
        env.haptic(kind);
}

void credit(const Environment& env) {
    if (env.recordExport)
        env.recordExport(exportPoints);
}

void endNext(std::shared_ptr<const std::vector<PlaylistShare>> shares, size_t index, int failures,
             QPointer<LibraryManager> library, Environment env) {
    if (index >= shares->size()) {
        if (failures > 0 && library)
            library->setLastMessage(localizedText(QStringLiteral(
                "Eine Freigabe ließ sich nicht beenden. Unter Community → Deine aktiven Freigaben geht es noch einmal.")));
        return;
    }
    const PlaylistShare share = (*shares)[index];
    if (!env.mutate)
        return endNext(shares, index + 1, failures + 1, library, env);
    const QJsonObject parameters{{QStringLiteral("p_token"), coding::uuidText(share.token)}};
    env.mutate(QStringLiteral("community_share_revoke"), parameters,
               [shares, index, failures, library, env, share](bool accepted) {
                   if (accepted && env.shareEnded)
                       env.shareEnded(share.playlist_id);
                   endNext(shares, index + 1, failures + (accepted ? 0 : 1), library, env);
               });
}

}  // namespace

int toastLifetime(bool screenReaderRunning, bool offersAction) {
    return screenReaderRunning && offersAction ? 12 : 4;
}

ShareAlert shareAlert(const std::vector<UserPlaylist>& shared) {
    ShareAlert alert;
    if (shared.size() == 1) {
        alert.title = localizedText(QStringLiteral("„{0}“ ist geteilt"), {shared.front().name});
        alert.explanation = localizedText(QStringLiteral(
            "Soll die Freigabe auch enden? Sonst öffnen Link und Code die Liste weiter, bis du sie unter Community beendest."));
        alert.endButton = localizedText(QStringLiteral("Freigabe auch beenden"));
    } else {
        alert.title = localizedText(QStringLiteral("{0} der Playlists sind geteilt"), {QString::number(shared.size())});
        alert.explanation = localizedText(QStringLiteral(
            "Sollen die Freigaben auch enden? Sonst öffnen Links und Codes die Listen weiter, bis du sie unter Community beendest."));
        alert.endButton = localizedText(QStringLiteral("Freigaben auch beenden"));
    }
    alert.keepButton = localizedText(QStringLiteral("Nur hier löschen"));
    alert.cancelButton = localizedText(QStringLiteral("Abbrechen"));
    return alert;
}

// A failed export leaves its message in the library, a cancelled one says nothing; a
// finished one is confirmed and credited and shows `text` with the way to the files.
void showExportOutcome(const PlaylistExporter::Result& result, LibraryManager& library,
                       const Environment& environment, const std::function<QString()>& text) {
    switch (result.kind) {
    case PlaylistExporter::Result::failed:
        library.setLastMessage(result.message);
        return;
    case PlaylistExporter::Result::cancelled:
        return;
    case PlaylistExporter::Result::done:
        break;
    }
    haptic(environment, QStringLiteral("confirm"));
    credit(environment);
    toast(environment, QStringLiteral("checkmark.circle.fill"), text(), result.url, {});
}

void showExportResult(const PlaylistExporter::Result& result, LibraryManager& library, const QString& label,
                      const Environment& environment) {
    showExportOutcome(result, library, environment, [&] {
        const QString tracks = result.count == 1
                                   ? localizedText(QStringLiteral("1 Titel"))
                                   : localizedText(QStringLiteral("{0} Titeln"), {QString::number(result.count)});
        return localizedText(QStringLiteral("{0} mit {1} gespeichert"), {label, tracks});
    });
}

void showExportAllResult(const PlaylistExporter::Result& result, LibraryManager& library,
                         const Environment& environment) {
    showExportOutcome(result, library, environment, [&] {
        return result.count == 1
                   ? localizedText(QStringLiteral("1 Playlist exportiert"))
                   : localizedText(QStringLiteral("{0} Playlists exportiert"), {QString::number(result.count)});
    });
}

void duplicate(const UserPlaylist& playlist, LibraryManager& library, const Environment& environment) {
    const auto copyID = library.duplicatePlaylist(playlist.id);
    if (!copyID)
        return;
    const auto copy = library.playlist(*copyID);
    if (!copy)
        return;
    haptic(environment, QStringLiteral("press"));
    if (environment.showPlaylist && !(environment.shownPlaylist && environment.shownPlaylist() == copy->id))
        environment.showPlaylist(copy->id);
    toast(environment, QStringLiteral("doc.on.doc"), localizedText(QStringLiteral("„{0}“ angelegt"), {copy->name}),
          std::nullopt, {});
}

void deletePlaylists(const std::vector<UserPlaylist>& playlists, LibraryManager& library,
                     const Environment& environment) {
    if (playlists.empty())
        return;
    std::vector<PlaylistShare> shares;
    std::vector<UserPlaylist> shared;
    if (environment.activeShare) {
        for (const UserPlaylist& p : playlists) {
            if (const auto share = environment.activeShare(p)) {
                shares.push_back(*share);
                shared.push_back(p);
            }
        }
    }
    if (!shares.empty()) {
        const ShareChoice choice = environment.ask ? environment.ask(shareAlert(shared)) : ShareChoice::cancel;
        if (choice == ShareChoice::cancel)
            return;
        if (choice == ShareChoice::keepShares)
            shares.clear();
    }
    std::vector<QUuid> ids;
    for (const UserPlaylist& p : playlists)
        ids.push_back(p.id);
    // The page must not keep showing a playlist that is about to go.
    if (environment.shownPlaylist && environment.showPlaylist) {
        const auto shown = environment.shownPlaylist();
        if (shown && std::find(ids.begin(), ids.end(), *shown) != ids.end())
            environment.showPlaylist(std::nullopt);
    }
    const std::vector<PlaylistRemoval::Entry> removed = library.removePlaylists(ids);
    if (removed.empty())
        return;
    haptic(environment, QStringLiteral("press"));
    const bool ending = !shares.empty();
    QString text;
    if (removed.size() == 1)
        text = ending ? localizedText(QStringLiteral("„{0}“ gelöscht, Freigabe beendet"), {removed.front().playlist.name})
                      : localizedText(QStringLiteral("„{0}“ gelöscht"), {removed.front().playlist.name});
    else
        text = ending ? localizedText(QStringLiteral("{0} Playlists gelöscht, Freigaben beendet"),
                                      {QString::number(removed.size())})
                      : localizedText(QStringLiteral("{0} Playlists gelöscht"), {QString::number(removed.size())});
    QPointer<LibraryManager> store(&library);
    toast(environment, QStringLiteral("trash"), text, std::nullopt, [store, removed] {
        if (store)
            store->restorePlaylists(removed);
    });
    if (ending)
        endShares(shares, store, environment);
}

void endShares(const std::vector<PlaylistShare>& shares, QPointer<LibraryManager> library,
               const Environment& environment) {
    endNext(std::make_shared<const std::vector<PlaylistShare>>(shares), 0, 0, std::move(library), environment);
}

}  // namespace marovelle::PlaylistActions
