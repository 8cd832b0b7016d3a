#include <gtest/gtest.h>

#include <QJsonObject>

#include "library/model/Coding.h"
#include "library/model/LibrarySnapshot.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

std::expected<LibrarySnapshot, CodingError> read(const char* json) {
    return decode<LibrarySnapshot>(test::json(json));
}

#define FOLDER(id) R"({"id":"00000000-0000-0000-0000-00000000000)" id R"(","name":"F)" id R"(","created":1})"
#define SMART(id) R"({"id":"00000000-0000-0000-0000-00000000000)" id R"(","name":"S","query":"bpm>120","created":1})"

TEST(LibrarySnapshotTest, EmptyLibraryReadsWithEveryOptionalAbsent) {
    const auto s = read(R"({"jobs":[],"playlists":[]})");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->version, 1);
    EXPECT_TRUE(s->jobs.empty() && s->playlists.empty());
    EXPECT_FALSE(s->queuePaused || s->folders || s->smartPlaylists || s->preparationAccounts || s->legacyPreparationOwner);
}

TEST(LibrarySnapshotTest, StrictPartsFailTheWholeDocument) {
    struct Case {
        const char* name;
        const char* json;
        CodingError::Kind kind;
    };
    const Case cases[] = {
        {"empty object", R"({})", CodingError::Kind::keyNotFound},
        {"no playlists", R"({"jobs":[]})", CodingError::Kind::keyNotFound},
        {"jobs not a list", R"({"jobs":{},"playlists":[]})", CodingError::Kind::typeMismatch},
        {"version as text", R"({"version":"1","jobs":[],"playlists":[]})", CodingError::Kind::typeMismatch},
        {"one broken track", R"({"jobs":[{},{"id":"nope"}],"playlists":[]})", CodingError::Kind::dataCorrupted},
        {"one broken playlist", R"({"jobs":[],"playlists":[{"name":"x"}]})", CodingError::Kind::keyNotFound},
        {"queuePaused as text", R"({"jobs":[],"playlists":[],"queuePaused":"yes"})", CodingError::Kind::typeMismatch},
        {"owner as number", R"({"jobs":[],"playlists":[],"legacyPreparationOwner":5})", CodingError::Kind::typeMismatch},
        {"accounts not an object", R"({"jobs":[],"playlists":[],"preparationAccounts":[]})", CodingError::Kind::typeMismatch},
        {"one broken preparation",
         R"({"jobs":[],"playlists":[],"preparationAccounts":{"local":{"job:1":{"memory":{},"dirty":false,"conflict":false}}}})",
         CodingError::Kind::keyNotFound},
        {"not an object", R"([])", CodingError::Kind::typeMismatch},
    };
    for (const Case& c : cases) {
        const auto s = read(c.json);
        ASSERT_FALSE(s.has_value()) << c.name;
        EXPECT_EQ(s.error().kind, c.kind) << c.name << ": " << s.error().description().toStdString();
    }
}

TEST(LibrarySnapshotTest, FoldersAndSmartPlaylistsAreReadLeniently) {
    struct Case {
        const char* name;
        const char* members;
        std::optional<std::vector<QString>> folderNames;
        std::optional<size_t> smartCount;
    };
    using Names = std::vector<QString>;
    const Case cases[] = {
        {"broken element skipped", R"("folders":[)" FOLDER("1") R"(,42,{"name":"no id"},)" FOLDER("2") "]",
         Names{QStringLiteral("F1"), QStringLiteral("F2")}, std::nullopt},
        {"object instead of list", R"("folders":{})", std::nullopt, std::nullopt},
        {"text instead of list", R"("folders":"x")", std::nullopt, std::nullopt},
        {"empty list is present", R"("folders":[],"smartPlaylists":null)", Names{}, std::nullopt},
        {"all broken is present and empty", R"("folders":[null,true,"x",[]])", Names{}, std::nullopt},
        {"one broken smart playlist", R"("smartPlaylists":[)" SMART("1") R"(,{"id":"00000000-0000-0000-0000-000000000002","name":"S","query":7,"created":1}])",
         std::nullopt, 1},
    };
    for (const Case& c : cases) {
        const QByteArray doc = QByteArray(R"({"jobs":[{}],"playlists":[],)") + c.members + "}";
        const auto s = read(doc.constData());
        ASSERT_TRUE(s.has_value()) << c.name << ": " << s.error().description().toStdString();
        EXPECT_EQ(s->jobs.size(), 1u) << c.name;
        ASSERT_EQ(s->folders.has_value(), c.folderNames.has_value()) << c.name;
        if (c.folderNames) {
            Names names;
            for (const auto& f : *s->folders)
                names.push_back(f.name);
            EXPECT_EQ(names, *c.folderNames) << c.name;
        }
        EXPECT_EQ(s->smartPlaylists ? std::optional<size_t>(s->smartPlaylists->size()) : std::nullopt, c.smartCount) << c.name;
    }
}

TEST(LibrarySnapshotTest, OtherVersionsAndUnknownMembersChangeNothing) {
    const auto s = read(R"({"version":2,"jobs":[],"playlists":[],"extra":1,"queuePaused":null})");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->version, 2);
    EXPECT_FALSE(s->queuePaused.has_value());
    EXPECT_EQ(LibrarySnapshot::codingKey(u"extra"), std::nullopt);
    EXPECT_EQ(LibrarySnapshot::codingKey(u"legacyPreparationOwner"), LibrarySnapshot::CodingKeys::legacyPreparationOwner);
}

TEST(LibrarySnapshotTest, AbsentFieldsWriteNoKey) {
    const LibrarySnapshot s;
    EXPECT_EQ(test::jsonText(s.toJson()), QStringLiteral(R"({"jobs":[],"playlists":[],"version":1})"));
}

TEST(LibrarySnapshotTest, RoundTripKeepsEveryField) {
    LibrarySnapshot s;
    Job job = Job::make(QStringLiteral("/music/a.mp3"), QStringLiteral("A"));
    job.state = Job::State::done;
    s.jobs = {job};
    s.playlists = {UserPlaylist::make(QStringLiteral("P"), {job.id})};
    s.playlists[0].created = Date(10.25);
    s.queuePaused = false;
    s.folders = std::vector<PlaylistFolder>{};
    s.smartPlaylists = std::vector<SmartPlaylist>{{QUuid::createUuid(), QStringLiteral("Schnell"), QStringLiteral("bpm>128"),
                                                   std::nullopt, true, Date(3)}};
    PersonalPreparation prep;
    prep.revision = QUuid::createUuid();
    prep.dirty = true;
    prep.memory.cuePoint = 1.5;
    s.preparationAccounts = LibrarySnapshot::PreparationAccounts{{QStringLiteral("mara"), {{QStringLiteral("job:x"), prep}}}};
    s.legacyPreparationOwner = QStringLiteral("mara");

    const QByteArray bytes = compactJson(s.toJson());
    const auto back = decodeDocument<LibrarySnapshot>(bytes);
    ASSERT_TRUE(back.has_value()) << back.error().description().toStdString();
    EXPECT_EQ(back->version, 1);
    EXPECT_EQ(back->jobs, s.jobs);
    EXPECT_EQ(back->playlists, s.playlists);
    EXPECT_EQ(back->queuePaused, s.queuePaused);
    EXPECT_EQ(back->folders, s.folders);
    EXPECT_EQ(back->smartPlaylists, s.smartPlaylists);
    EXPECT_EQ(back->preparationAccounts, s.preparationAccounts);
    EXPECT_EQ(back->legacyPreparationOwner, s.legacyPreparationOwner);
}

TEST(LibrarySnapshotTest, LenientListFailsOnlyOnANonArray) {
    EXPECT_FALSE(decode<LenientList<PlaylistFolder>>(test::json(R"({"a":1})")).has_value());
    const auto list = decode<LenientList<PlaylistFolder>>(test::json(R"([{},)" FOLDER("3") "]"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->values.size(), 1u);
    EXPECT_EQ(list->values[0].name, QStringLiteral("F3"));
}

}  // namespace
}  // namespace marovelle
