#include <gtest/gtest.h>

#include "library/store/PlaylistActions.h"
#include "library/store/StoreFixture.h"

namespace marovelle {
namespace {

struct Toast {
    QString icon;
    QString text;
    std::optional<QString> reveal;
    std::function<void()> undo;
    int lifetime = 0;
};

class PlaylistActionsTest : public test::StoreFixture {
protected:
    PlaylistActions::Environment environment() {
        PlaylistActions::Environment env;
        env.showToast = [this](const QString& icon, const QString& text, const std::optional<QString>& reveal,
                               std::function<void()> undo, int lifetime) {
            toasts.push_back({icon, text, reveal, std::move(undo), lifetime});
        };
        env.screenReaderRunning = [this] { return screenReader; };
        env.shownPlaylist = [this] { return shown; };
        env.showPlaylist = [this](const std::optional<QUuid>& id) { shown = id; };
        env.haptic = [this](const QString& kind) { haptics << kind; };
        env.recordExport = [this](int points) { exportPoints += points; };
        env.activeShare = [this](const UserPlaylist& p) -> std::optional<PlaylistShare> {
            for (const PlaylistShare& s : shares) {
                if (s.playlist_id == p.id)
                    return s;
            }
            return std::nullopt;
        };
        env.ask = [this](const PlaylistActions::ShareAlert& alert) {
            alerts.push_back(alert);
            return answer;
        };
        env.mutate = [this](const QString& procedure, const QJsonObject& parameters, std::function<void(bool)> reply) {
            calls.push_back({procedure, parameters.value(QStringLiteral("p_token")).toString()});
            reply(!refused.contains(parameters.value(QStringLiteral("p_token")).toString()));
        };
        env.shareEnded = [this](const QUuid& id) { ended.push_back(id); };
        return env;
    }

    std::vector<Toast> toasts;
    bool screenReader = false;
    std::optional<QUuid> shown;
    QStringList haptics;
    int exportPoints = 0;
    std::vector<PlaylistShare> shares;
    std::vector<PlaylistActions::ShareAlert> alerts;
    PlaylistActions::ShareChoice answer = PlaylistActions::ShareChoice::cancel;
    std::vector<std::pair<QString, QString>> calls;
    QSet<QString> refused;
    std::vector<QUuid> ended;
};

TEST_F(PlaylistActionsTest, ExportResults) {
    LibraryManager& library = open();
    const auto env = environment();
    PlaylistActions::showExportResult(PlaylistExporter::Result::doneWith(QStringLiteral("/x.m3u8"), 1), library,
                                      QStringLiteral("Playlist-Datei"), env);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, u"Playlist-Datei mit 1 Titel gespeichert");
    EXPECT_EQ(toasts[0].reveal, u"/x.m3u8");
    EXPECT_EQ(toasts[0].lifetime, 4);
    PlaylistActions::showExportAllResult(PlaylistExporter::Result::doneWith(QStringLiteral("/d"), 2), library, env);
    EXPECT_EQ(toasts[1].text, u"2 Playlists exportiert");
    EXPECT_EQ(exportPoints, 60);
    EXPECT_EQ(haptics, (QStringList{"confirm", "confirm"}));

    PlaylistActions::showExportResult(PlaylistExporter::Result::failedWith(QStringLiteral("kaputt")), library,
                                      QStringLiteral("x"), env);
    EXPECT_EQ(library.lastMessage(), u"kaputt");
    EXPECT_EQ(toasts.size(), 2u);
    PlaylistActions::showExportAllResult({}, library, env);
    EXPECT_EQ(toasts.size(), 2u);
    screenReader = true;
    PlaylistActions::showExportAllResult(PlaylistExporter::Result::doneWith(QStringLiteral("/d"), 1), library, env);
    EXPECT_EQ(toasts[2].text, u"1 Playlist exportiert");
    EXPECT_EQ(toasts[2].lifetime, 12);
}

TEST_F(PlaylistActionsTest, DuplicateShowsTheCopy) {
    LibraryManager& library = open();
    const QUuid id = library.createPlaylist(QStringLiteral("Set"), {});
    PlaylistActions::duplicate(*library.playlist(id), library, environment());
    ASSERT_EQ(library.playlists().size(), 2u);
    EXPECT_EQ(shown, library.playlists()[1].id);
    EXPECT_EQ(toasts.at(0).text, u"„Set Kopie“ angelegt");
    EXPECT_EQ(toasts[0].icon, u"doc.on.doc");
}

TEST_F(PlaylistActionsTest, DeleteWithUndoAndShares) {
    LibraryManager& library = open();
    std::vector<UserPlaylist> made;
    for (const char* name : {"A", "B", "C", "D"})
        made.push_back(*library.playlist(library.createPlaylist(QString::fromUtf8(name), {})));
    const auto env = environment();

    // Nothing shared: no alert, undo puts all back in place.
    shown = made[1].id;
    PlaylistActions::deletePlaylists({made[0], made[1], made[2]}, library, env);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(toasts.at(0).text, u"3 Playlists gelöscht");
    EXPECT_EQ(library.playlists().size(), 1u);
    toasts[0].undo();
    ASSERT_EQ(library.playlists().size(), 4u);
    EXPECT_EQ(library.playlists()[1].name, u"B");

    // One of two shared, the user cancels: nothing changes.
    shares = {{QUuid::createUuid(), made[1].id}};
    PlaylistActions::deletePlaylists({made[0], made[1]}, library, env);
    EXPECT_EQ(library.playlists().size(), 4u);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, u"„B“ ist geteilt");

    // Delete here only: no backend call.
    answer = PlaylistActions::ShareChoice::keepShares;
    PlaylistActions::deletePlaylists({made[1]}, library, env);
    EXPECT_EQ(toasts.back().text, u"„B“ gelöscht");
    EXPECT_TRUE(calls.empty());

    // End the shares; one revoke fails.
    shares = {{QUuid::createUuid(), made[2].id}, {QUuid::createUuid(), made[3].id}};
    refused.insert(coding::uuidText(shares[1].token));
    answer = PlaylistActions::ShareChoice::endShares;
    PlaylistActions::deletePlaylists({made[2], made[3]}, library, env);
    EXPECT_EQ(alerts.back().title, u"2 der Playlists sind geteilt");
    EXPECT_EQ(toasts.back().text, u"2 Playlists gelöscht, Freigaben beendet");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, u"community_share_revoke");
    EXPECT_EQ(ended, std::vector<QUuid>{made[2].id});
    EXPECT_EQ(library.lastMessage(),
              u"Eine Freigabe ließ sich nicht beenden. Unter Community → Deine aktiven Freigaben geht es noch einmal.");
}

}  // namespace
}  // namespace marovelle
