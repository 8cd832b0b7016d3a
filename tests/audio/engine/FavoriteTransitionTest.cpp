#include "audio/engine/FavoriteTransitionStore.h"

#include "audio/engine/TransitionStyle.h"
#include "text/TextLookup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marovelle {
namespace {

FavoriteTransition::Track track(const char* title, std::optional<double> bpm = std::nullopt,
                                std::optional<int> key = std::nullopt) {
    return {QUuid::createUuid(), QString::fromUtf8(title), std::nullopt, std::nullopt, bpm, key};
}

FavoriteTransition pair(FavoriteTransition::Track from, FavoriteTransition::Track to, qint64 saved = 800'000'000) {
    FavoriteTransition t;
    t.id = QUuid::createUuid();
    t.from = std::move(from);
    t.to = std::move(to);
    t.saved = QDateTime::fromSecsSinceEpoch(saved, Qt::UTC);
    return t;
}

TEST(FavoriteTransitionTest, ValueRules) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> in, out;
    } positions[] = {{-0.0, 0.0}, {0.004, 0.0}, {0.005, 0.01}, {86399.996, 86400.0}, {86400.0, std::nullopt},
                     {-0.01, std::nullopt}, {nan, std::nullopt}, {inf, std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& c : positions) {
        EXPECT_EQ(FavoriteTransition::position(c.in), c.out) << c.in.value_or(-99);
        if (c.out) {
            EXPECT_FALSE(std::signbit(*FavoriteTransition::position(c.in)));
        }
    }
    EXPECT_EQ(FavoriteTransition::tempo(29.9), std::nullopt);
    EXPECT_EQ(FavoriteTransition::tempo(600.1), std::nullopt);
    EXPECT_EQ(FavoriteTransition::tempo(128.25), 128.25);
    EXPECT_EQ(FavoriteTransition::key(24), std::nullopt);
    EXPECT_EQ(FavoriteTransition::key(-1), std::nullopt);
    EXPECT_EQ(FavoriteTransition::wholeSeconds(QDateTime::fromMSecsSinceEpoch(1999, Qt::UTC)).toMSecsSinceEpoch(), 1000);
    EXPECT_EQ(FavoriteTransition::cleanNote(QStringLiteral("  erst\r\ndann \t")), QStringLiteral("erst  dann"));
    EXPECT_EQ(FavoriteTransition::cleanNote(QString(200, u'x')).size(), 120);
    EXPECT_EQ(track("Titel").line(), QStringLiteral("Titel"));
    FavoriteTransition::Track withArtist = track("Titel");
    withArtist.artist = QStringLiteral("Künstler");
    EXPECT_EQ(withArtist.line(), QStringLiteral("Künstler \u2013 Titel"));
}

TEST(FavoriteTransitionTest, DisplayTexts) {
    const struct {
        std::optional<double> a, b;
        std::optional<double> step;
    } tempi[] = {{128, 126, -1.5625}, {120, 240, 0}, {140, 70, 0}, {29, 120, std::nullopt}, {std::nullopt, 120, std::nullopt}};
    for (const auto& c : tempi) {
        const auto t = pair(track("A", c.a), track("B", c.b));
        EXPECT_EQ(t.tempoStep(), c.step);
    }
    EXPECT_EQ(pair(track("A", 128), track("B", 126)).matchText(), localizedText(QStringLiteral("Tempo {0} %"), {QStringLiteral("-1.6")}));
    EXPECT_EQ(pair(track("A", 120), track("B", 240)).matchText(), localizedText(QStringLiteral("Gleiches Tempo")));
    // 8A is A minor (21); 9A E minor (16); 10A B minor (23).
    const auto keys = [](int a, int b) { return *pair(track("A", std::nullopt, a), track("B", std::nullopt, b)).matchText(); };
    EXPECT_TRUE(keys(21, 21).endsWith(localizedText(QStringLiteral("harmonisch verwandt"))));
    EXPECT_TRUE(keys(21, 16).startsWith(QStringLiteral("8A \u2192 9A")));
    EXPECT_TRUE(keys(21, 16).endsWith(localizedText(QStringLiteral("harmonisch verwandt"))));
    EXPECT_TRUE(keys(21, 23).endsWith(localizedText(QStringLiteral("Tonartwechsel"))));
    EXPECT_EQ(pair(track("A", std::nullopt, 21), track("B")).matchText(), std::nullopt);

    FavoriteTransition t = pair(track("A"), track("B"));
    t.points = FavoriteTransition::Points::mix;
    t.exit = 75;
    EXPECT_EQ(t.pointsText(), std::nullopt) << "a mix needs both positions";
    t.points = FavoriteTransition::Points::marks;
    t.exit.reset();
    t.entry = 3725;
    EXPECT_EQ(t.pointsText(), localizedText(QStringLiteral("Nach Marken: B ab {0}"), {QStringLiteral("1:02:05")}));
    t.style = QStringLiteral("blend");
    EXPECT_EQ(t.styleText(), localizedText(QStringLiteral("Auto-DJ: {0}"), {transitionstyle::title(TransitionStyle::blend)}));
    t.style = QStringLiteral("");
    EXPECT_EQ(t.styleText(), std::nullopt);
}

class FavoriteTransitionStoreTest : public ::testing::Test {
protected:
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("favorite-transitions.json")); }
    void write(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList asideFiles() const {
        return QDir(dir.path()).entryList({QStringLiteral("*unlesbar*")}, QDir::Files);
    }
    QTemporaryDir dir;
};

TEST_F(FavoriteTransitionStoreTest, RecordsRoundTripWithOnlyTheKeysTheyHave) {
    FavoriteTransition full = pair(track("Aus", 128.5, 21), track("Ein", 126, 16));
    full.from.artist = QStringLiteral("Jemand");
    full.from.audio = QString(64, u'a');
    full.exit = 312.25;
    full.entry = 16;
    full.points = FavoriteTransition::Points::mix;
    full.style = QStringLiteral("bassSwap");
    full.note = QStringLiteral("Gänsehaut");
    const FavoriteTransition bare = pair(track("Nur"), track("Titel"), 700'000'000);
    {
        FavoriteTransitionStore store(dir.path());
        store.remember(bare);
        store.remember(full);
    }
    const QJsonDocument document = QJsonDocument::fromJson(read());
    ASSERT_TRUE(document.isArray());
    const QJsonObject first = document.array()[0].toObject(), second = document.array()[1].toObject();
    EXPECT_EQ(first.keys(), (QStringList{"entry", "exit", "from", "id", "note", "points", "saved", "style", "to"}));
    EXPECT_EQ(second.keys(), (QStringList{"from", "id", "note", "points", "saved", "to"}));
    EXPECT_EQ(second.value(QStringLiteral("to")).toObject().keys(), (QStringList{"id", "title"}));
    EXPECT_EQ(second.value(QStringLiteral("saved")).toString(), QStringLiteral("1992-03-07T20:26:40Z"));
    EXPECT_EQ(first.value(QStringLiteral("id")).toString(), full.id.toString(QUuid::WithoutBraces).toUpper());

    FavoriteTransitionStore again(dir.path());
    ASSERT_EQ(again.transitions().size(), 2u);
    EXPECT_EQ(again.transitions()[0], full);
    EXPECT_EQ(again.transitions()[1], bare);
    EXPECT_FALSE(again.problem());
}

TEST_F(FavoriteTransitionStoreTest, ABrokenRecordIsSkippedAndTheFileKeptAsideAtTheNextWrite) {
    const FavoriteTransition good = pair(track("A"), track("B"));
    QJsonObject broken = good.toJson();
    broken.insert(QStringLiteral("points"), QStringLiteral("somewhere"));
    QJsonObject fraction = pair(track("C"), track("D")).toJson();
    fraction.insert(QStringLiteral("saved"), QStringLiteral("2026-12-18T05:00:00.5Z"));
    QJsonObject noNote = pair(track("E"), track("F")).toJson();
    noNote.remove(QStringLiteral("note"));
    const QByteArray original = QJsonDocument(QJsonArray{broken, good.toJson(), fraction, noNote}).toJson();
    write(original);

    FavoriteTransitionStore store(dir.path());
    ASSERT_EQ(store.transitions().size(), 1u);
    EXPECT_EQ(store.transitions()[0], good);
    ASSERT_TRUE(store.problem());
    EXPECT_TRUE(store.problem()->contains(QStringLiteral("3")));
    EXPECT_TRUE(asideFiles().isEmpty()) << "nothing is moved before the first change";

    store.remember(pair(track("G"), track("H")));
    ASSERT_EQ(asideFiles().size(), 1);
    QFile aside(QDir(dir.path()).filePath(asideFiles()[0]));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), original);
    EXPECT_EQ(QJsonDocument::fromJson(read()).array().size(), 2);
}

TEST_F(FavoriteTransitionStoreTest, AFileThatIsNoListIsCopiedAsideAtOnceAndTheUserTold) {
    write("{ this is not json");
    FavoriteTransitionStore store(dir.path());
    EXPECT_TRUE(store.transitions().empty());
    ASSERT_TRUE(store.problem());
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_TRUE(store.problem()->contains(asideFiles()[0]));
    QFile aside(QDir(dir.path()).filePath(asideFiles()[0]));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{ this is not json"));
}

TEST_F(FavoriteTransitionStoreTest, RememberingAPairAgainMergesAndUndoRestoresIt) {
    FavoriteTransitionStore store(dir.path());
    FavoriteTransition first = pair(track("A"), track("B"), 1000);
    first.note = QStringLiteral("alt");
    first.points = FavoriteTransition::Points::marks;
    first.exit = 60;
    first.style = QStringLiteral("cut");
    first.from.audio = QString(64, u'b');
    store.remember(first);
    store.remember(pair(track("C"), track("D"), 2000));

    // The same outgoing recording under another identity, the same incoming track.
    FavoriteTransition again = pair(track("A"), first.to, 3000);
    again.from.audio = first.from.audio;
    again.saved = QDateTime::fromMSecsSinceEpoch(3'000'999, Qt::UTC);
    const auto change = store.remember(again);
    ASSERT_TRUE(change.previous);
    EXPECT_EQ(change.saved.id, first.id);
    EXPECT_EQ(change.saved.note, QStringLiteral("alt"));
    EXPECT_EQ(change.saved.points, FavoriteTransition::Points::marks);
    EXPECT_EQ(change.saved.exit, 60);
    EXPECT_EQ(change.saved.style, QStringLiteral("cut"));
    EXPECT_EQ(change.saved.saved.toSecsSinceEpoch(), 3000);
    EXPECT_EQ(store.transitions().front().id, first.id);
    EXPECT_EQ(store.transitions().size(), 2u);

    store.undo(change);
    ASSERT_EQ(store.transitions().size(), 2u);
    EXPECT_EQ(store.transitions()[0].from.title, QStringLiteral("C")) << "back in date order";
    EXPECT_EQ(store.transitions()[1].saved.toSecsSinceEpoch(), 1000);
}

} // namespace
} // namespace marovelle
