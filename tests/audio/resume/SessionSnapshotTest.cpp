#include "audio/resume/SessionSnapshot.h"
#include "audio/resume/SessionSnapshotStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

const QString saved = QStringLiteral("\"saved\":\"2025-05-17T21:04:09Z\"");
QByteArray doc(const QString& members) { return (u'{' + saved + members + u'}').toUtf8(); }
const QString partA = QStringLiteral(R"({"side":"A","track":"6F1A2B3C-0000-4000-8000-000000000001","label":{"title":"T"},"position":12})");
const QString player = QStringLiteral(
    R"({"source":{"kind":"playlist"},"name":"N","queue":[],"order":[],"manual":[],"guests":[],"excluded":[],)"
    R"("current":"6F1A2B3C-0000-4000-8000-000000000001","label":{"title":"T","artist":""},"position":3})");

TEST(SessionSnapshotTest, TopLevelIsLenientAndThePartsAreStrict) {
    const auto only = decodeDocument<SessionSnapshot>(doc({}));
    ASSERT_TRUE(only);
    EXPECT_EQ(only->format, 1);
    EXPECT_EQ(only->reader, 1);
    EXPECT_FALSE(only->endedCleanly || only->player || only->autoDJ);
    EXPECT_EQ(only->mode, SessionSnapshot::Mode::dj);
    EXPECT_EQ(decodeDocument<SessionSnapshot>(doc(QStringLiteral(",\"player\":") + player))->mode, SessionSnapshot::Mode::player);
    EXPECT_EQ(decodeDocument<SessionSnapshot>(doc(QStringLiteral(",\"mode\":\"party\",\"format\":null")))->mode, SessionSnapshot::Mode::party);
    EXPECT_EQ(decodeDocument<SessionSnapshot>(doc(QStringLiteral(",\"mode\":\"jam\",\"decks\":[") + partA + u']'))->mode, SessionSnapshot::Mode::dj);

    const QStringList broken{QString(player).replace(QStringLiteral(",\"label\":{\"title\":\"T\",\"artist\":\"\"}"), QString()),
                             QStringLiteral("5")};
    EXPECT_FALSE(decodeDocument<SessionSnapshot>(doc(QStringLiteral(",\"player\":") + broken[0])));
    EXPECT_FALSE(decodeDocument<SessionSnapshot>(doc(QStringLiteral(",\"reader\":\"1\""))));
    EXPECT_FALSE(decodeDocument<SessionSnapshot>(QByteArray("{\"mode\":\"dj\"}")));

    // Playlist kinds without their id, and unknown kinds, come back as a selection.
    const auto source = decodeDocument<SessionSnapshot>(doc(QStringLiteral(",\"player\":") + player))->player->source;
    EXPECT_EQ(source.queueSource().kind, Player::QueueSource::selection);
    EXPECT_EQ((SessionSnapshot::Source{QStringLiteral("sets"), {}}.queueSource().kind), Player::QueueSource::sets);
    const QUuid list = QUuid::createUuid();
    EXPECT_EQ(SessionSnapshot::Source::from({Player::QueueSource::smartPlaylist, list}).queueSource(),
              (Player::QueueSource{Player::QueueSource::smartPlaylist, list}));
    EXPECT_EQ((SessionSnapshot::Label{QStringLiteral("T"), QStringLiteral("")}.line()), QStringLiteral("T"));
    EXPECT_EQ((SessionSnapshot::Label{QStringLiteral("T"), QStringLiteral("A")}.line()), QStringLiteral("A \u2013 T"));
}

TEST(SessionSnapshotTest, PlayerPartIsStableAndNeverNegative) {
    Player::SessionState state;
    state.current = {QUuid::createUuid(), QStringLiteral("T")};
    for (int i = 0; i < 20; ++i)
        state.manualIDs.insert(QUuid::createUuid());
    Player::SessionState other = state;
    other.manualIDs = QSet<QUuid>(state.manualIDs.begin(), state.manualIDs.end());
    other.manualIDs.reserve(1000);
    EXPECT_EQ(compactJson(SessionSnapshot::PlayerPart::from(state).toJson()),
              compactJson(SessionSnapshot::PlayerPart::from(other).toJson()));
    for (const double bad : {-3.0, std::nan("")}) {
        state.position = bad;
        EXPECT_EQ(SessionSnapshot::PlayerPart::from(state).position, 0.0);
    }
}

TEST(SessionSnapshotTest, NewerPositionsMoveOnlyTheirOwnTracks) {
    SessionSnapshot s;
    s.saved = QDateTime::fromSecsSinceEpoch(1766000000, Qt::UTC);
    const QUuid p = QUuid::createUuid(), a = QUuid::createUuid(), b = QUuid::createUuid();
    s.player = SessionSnapshot::PlayerPart{};
    s.player->current = p;
    s.decks = {{QStringLiteral("A"), a, {}, 1}, {QStringLiteral("B"), b, {}, 2}};
    EXPECT_EQ(s.positionEntries().size(), 3u);
    EXPECT_EQ(s.positionEntries()[0].slot, QStringLiteral("player"));

    const SessionPositions same{1, s.saved, {{QStringLiteral("A"), a, 9}}};
    EXPECT_EQ(s.applyingPositions(same), s);
    const SessionPositions stale{1, s.saved.addSecs(5), {{QStringLiteral("B"), a, 9}, {QStringLiteral("player"), b, 9}}};
    EXPECT_EQ(s.applyingPositions(stale), s);
    const auto moved = s.applyingPositions({1, s.saved.addSecs(5), {{QStringLiteral("B"), b, 7}, {QStringLiteral("player"), p, 8}}});
    EXPECT_EQ(moved.decks[1].position, 7);
    EXPECT_EQ(moved.player->position, 8);
    EXPECT_EQ(moved.saved, s.saved.addSecs(5));
}

TEST(SessionSnapshotTest, StoreTellsMissingNewerAndDamagedApart) {
    QTemporaryDir dir(test::tempRoot() + QStringLiteral("/session-XXXXXX"));
    const SessionSnapshotStore store(dir.filePath(QStringLiteral("data/new")));
    EXPECT_EQ(store.read().kind, SessionSnapshotStore::Reading::none);
    store.forget();
    const auto put = [&](const QByteArray& bytes) {
        QDir().mkpath(store.folder());
        QFile f(store.sessionFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const std::pair<QByteArray, SessionSnapshotStore::Reading::Kind> cases[] = {
        {doc(QStringLiteral(",\"reader\":2,\"decks\":7")), SessionSnapshotStore::Reading::newer},
        {doc(QStringLiteral(",\"reader\":1")), SessionSnapshotStore::Reading::snapshot},
        {"[]", SessionSnapshotStore::Reading::damaged},
        {"", SessionSnapshotStore::Reading::damaged},
        {"plain text", SessionSnapshotStore::Reading::damaged},
        {doc(QStringLiteral(",\"reader\":\"2\"")), SessionSnapshotStore::Reading::damaged},
    };
    for (const auto& [bytes, kind] : cases) {
        put(bytes);
        EXPECT_EQ(store.read().kind, kind) << bytes.constData();
    }
    // A broken positions file leaves the snapshot as it is, and stays.
    put(doc(QStringLiteral(",\"decks\":[") + partA + u']'));
    QFile positions(store.positionsFile());
    ASSERT_TRUE(positions.open(QIODevice::WriteOnly));
    positions.write("{");
    positions.close();
    EXPECT_EQ(store.read().value->decks[0].position, 12);
    EXPECT_TRUE(QFile::exists(store.positionsFile()));
    store.forget();
    EXPECT_FALSE(QFile::exists(store.positionsFile()) || QFile::exists(store.sessionFile()));
}

}  // namespace
}  // namespace marovelle
