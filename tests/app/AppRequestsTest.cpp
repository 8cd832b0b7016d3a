#include <gtest/gtest.h>

#include "app/DJExitStakes.h"
#include "app/DJSettingsGroup.h"
#include "app/FolderPrompt.h"
#include "app/PlaylistPrompt.h"
#include "app/PlaylistSheet.h"
#include "app/SettingsGeneralGroup.h"
#include "app/SettingsTab.h"
#include "app/SmartPlaylistPrompt.h"
#include "text/TextLookup.h"

using namespace marovelle;

namespace {

const QUuid kA = QUuid::fromString(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a"));
const QUuid kB = QUuid::fromString(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b"));
const QString kAText = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");
const QString kBText = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000B");

}  // namespace

TEST(DialogRequests, IdentitiesTellRequestsApart) {
    struct Case {
        QString identity;
        QString expected;
    };
    const std::vector<Case> cases{
        {PlaylistPrompt::creating({}).identity(), "create-"},
        {PlaylistPrompt::creating({kA, kB}).identity(), "create-" + kAText + kBText},
        {PlaylistPrompt::renaming(kA).identity(), "rename-" + kAText},
        {PlaylistPrompt::creatingIn(kB).identity(), "create-in-" + kBText},
        {FolderPrompt::creating(std::nullopt).identity(), "create-root"},
        {FolderPrompt::creating(kA).identity(), "create-" + kAText},
        {FolderPrompt::renaming(kA).identity(), "rename-" + kAText},
        {SmartPlaylistPrompt::creating("bpm>120 - deep", std::nullopt, true).identity(), "create-bpm>120 - deep--true"},
        {SmartPlaylistPrompt::creating("%1 x", TrackSort::lastPlayed, false).identity(), "create-%1 x-lastPlayed-false"},
        {SmartPlaylistPrompt::editing(kA).identity(), "edit-" + kAText},
        {SmartPlaylistPrompt::renaming(kA).identity(), "rename-" + kAText},
        {PlaylistSheet::sharing(kA).identity(), "share-" + kAText},
        {PlaylistSheet::exporting(kA).identity(), "export-" + kAText},
        {PlaylistSheet::exportingFolders({kA, kB}).identity(), "folders-" + kAText + "-" + kBText},
        {PlaylistSheet::importing(std::nullopt).identity(), "import-choose"},
        {PlaylistSheet::importing(QUrl::fromLocalFile("/home/u/My Set.marovelleplaylist")).identity(),
         "import-/home/u/My Set.marovelleplaylist"},
        {PlaylistSheet::openingShared(kB).identity(), "open-" + kBText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.identity, c.expected);
    EXPECT_EQ(PlaylistPrompt::creating({kA, kB}).identity().size(), 7 + 72);
    // Order matters: the same tracks in another order are another request.
    EXPECT_NE(PlaylistPrompt::creating({kA, kB}), PlaylistPrompt::creating({kB, kA}));
    EXPECT_EQ(PlaylistSheet::openingShared(kA), PlaylistSheet::openingShared(kA));
    EXPECT_NE(PlaylistSheet::sharing(kA), PlaylistSheet::exporting(kA));
}

TEST(SettingsNavigation, RawValuesAndTitles) {
    for (auto v : SettingsTab::allCases)
        EXPECT_EQ(SettingsTab::fromRawValue(SettingsTab::rawValue(v)), v);
    for (auto v : DJSettingsGroup::allCases)
        EXPECT_EQ(DJSettingsGroup::fromRawValue(DJSettingsGroup::rawValue(v)), v);
    EXPECT_EQ(DJSettingsGroup::fromRawValue(QStringLiteral("Audio")), std::nullopt);
    EXPECT_EQ(SettingsTab::rawValue(SettingsTab::addIns), u"addIns");
    EXPECT_EQ(SettingsTab::title(SettingsTab::sound), u"Import-Klang");
    EXPECT_EQ(SettingsGeneralGroup::title(SettingsGeneralGroup::files), u"Import & Dateien");
    // Product words read the same in both languages; the rest are looked up.
    EXPECT_EQ(localizedText(QStringLiteral("Allgemein"), {}, AppLanguage::en), u"General");
    for (const QString& fixed : {SettingsTab::title(SettingsTab::addIns), SettingsTab::title(SettingsTab::dj),
                                 SettingsTab::title(SettingsTab::controller), DJSettingsGroup::title(DJSettingsGroup::mix)})
        EXPECT_EQ(localizedText(fixed, {}, AppLanguage::en), fixed);
}

TEST(DJExitStakes, CollectsWhatLeavingWouldInterrupt) {
    using Sources = DJExitStakes::Sources;
    Sources quiet;
    EXPECT_TRUE(DJExitStakes::collect(quiet).isEmpty());

    Sources guest;
    guest.backToBack = Sources::BackToBack{Sources::BackToBack::Role::guest, true, QStringLiteral("Mia")};
    EXPECT_TRUE(DJExitStakes::collect(guest).isEmpty());

    Sources host = guest;
    host.backToBack->role = Sources::BackToBack::Role::host;
    EXPECT_EQ(DJExitStakes::collect(host).partner, u"Mia");
    host.backToBack->live = false;
    EXPECT_FALSE(DJExitStakes::collect(host).partner);

    Sources decks;
    decks.decks[1].isPlaying = true;  // plays without a loaded track
    decks.decks[0].isPlaying = true;
    decks.decks[0].trackTitle = QStringLiteral("Song");
    decks.isRecording = true;
    EXPECT_EQ(DJExitStakes::collect(decks).playing, (QStringList{"Song", "Deck B"}));
}

TEST(DJExitStakes, QuestionAndConsequences) {
    struct Case {
        const char* name;
        DJExitStakes stakes;
        QString question;
        QStringList lines;
    };
    const std::vector<Case> cases{
        {"one deck", {{"Song"}, false, std::nullopt, std::nullopt}, "„Song“ läuft – wirklich beenden?",
         {"Der Titel spielt im Player weiter, an derselben Stelle."}},
        {"both decks and a recording", {{"A1", "B1"}, true, std::nullopt, std::nullopt},
         "Beide Decks laufen – wirklich beenden?",
         {"Der lautere Titel spielt im Player weiter – das andere Deck hört auf.",
          "Die laufende Aufnahme wird beendet und gesichert."}},
        {"only a room", {{}, false, QStringLiteral("K7Q2"), std::nullopt}, "DJ-Modus wirklich beenden?",
         {"Dein Gästeraum K7Q2 schließt, und deine Gäste verlieren ihn."}},
        {"a partner", {{"Deck A"}, false, std::nullopt, QStringLiteral("Mia")}, "„Deck A“ läuft – wirklich beenden?",
         {"Der Titel spielt im Player weiter, an derselben Stelle.", "Mia wird getrennt – euer B2B-Set endet."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stakes.question(), c.question);
        EXPECT_EQ(c.stakes.consequences(), c.lines);
    }
}
