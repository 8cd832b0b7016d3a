#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "library/model/UserPlaylist.h"
#include "library/playlists/PlaylistExporter.h"
#include "library/playlists/PlaylistShare.h"

namespace marovelle {

class LibraryManager;

// What the playlist menu and the gallery's selection bar do with user playlists:
// announce exports, duplicate, delete with undo and the choice to end community shares.
// Main thread only; the UI state, haptics, statistics and community calls live above the
// library and come in through `Environment`.
namespace PlaylistActions {

enum class ShareChoice { endShares, keepShares, cancel };

// The texts of the alert that asks whether shares end with their playlists.
struct ShareAlert {
    QString title;
    QString explanation;
    QString endButton;  // destructive
    QString keepButton;
    QString cancelButton;
    bool operator==(const ShareAlert&) const = default;
};

struct Environment {
    // Puts a toast on screen for `lifetime` seconds (a newer toast is not cleared by an
    // older one's timer) and announces its text to the screen reader.
    std::function<void(const QString& icon, const QString& text, const std::optional<QString>& reveal,
                        std::function<void()> undo, int lifetime)>
        showToast;
    std::function<bool()> screenReaderRunning;
    // The playlist the library page shows, and showing one (none: the playlist gallery).
    std::function<std::optional<QUuid>()> shownPlaylist;
    std::function<void(const std::optional<QUuid>&)> showPlaylist;
    std::function<void(const QString& kind)> haptic;  // "press", "confirm"
    std::function<void(int points)> recordExport;
    std::function<std::optional<PlaylistShare>(const UserPlaylist&)> activeShare;
    std::function<ShareChoice(const ShareAlert&)> ask;
    // A backend call; `answer` gets whether the backend accepted it.
    std::function<void(const QString& procedure, const QJsonObject& parameters, std::function<void(bool)> answer)> mutate;
    // A share ended: raise the network revision, forget its fingerprint and style choice.
    std::function<void(const QUuid& playlistID)> shareEnded;
};

inline constexpr int exportPoints = 30;

// 12 s while a screen reader runs and the toast offers an action, else 4 s.
int toastLifetime(bool screenReaderRunning, bool offersAction);
ShareAlert shareAlert(const std::vector<UserPlaylist>& shared);

void showExportResult(const PlaylistExporter::Result& result, LibraryManager& library, const QString& label,
                      const Environment& environment);
void showExportAllResult(const PlaylistExporter::Result& result, LibraryManager& library,
                         const Environment& environment);
void duplicate(const UserPlaylist& playlist, LibraryManager& library, const Environment& environment);
void deletePlaylists(const std::vector<UserPlaylist>& playlists, LibraryManager& library,
                     const Environment& environment);
// One share after the other; one message in the store when any could not be ended.
void endShares(const std::vector<PlaylistShare>& shares, QPointer<LibraryManager> library,
               const Environment& environment);

}  // namespace PlaylistActions

}  // namespace marovelle
