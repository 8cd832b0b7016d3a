#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>
#include <limits>

#include "b2b/protocol/B2BCoding.h"
#include "b2b/protocol/B2BParameter.h"
#include "b2b/protocol/B2BSnapshot.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::map<QString, double> parameterTable(bool mixer) {
    std::map<QString, double> table;
    for (B2BParameter p : B2BParameter::allCases())
        if (p.isMixer() == mixer)
            table[p.name()] = p.accepts(0) ? 0 : 1;
    return table;
}

B2BDeckState deck(const char* side) {
    B2BDeckState d;
    d.side = QString::fromLatin1(side);
    d.generation = QUuid::createUuid();
    d.parameters = parameterTable(false);
    d.duration = 300;
    d.track.emplace();
    d.track->id = QUuid::createUuid();
    d.track->title = QStringLiteral("Titel");
    d.bpm = 124;
    d.cues[2] = 12.5;
    DJMemory::SavedLoop loop;
    loop.start = 30;
    loop.beats = 8;
    loop.name = QStringLiteral("Loop");
    d.savedLoops.push_back(loop);
    d.annotations.hotCueColors[2] = CueColor(0xFF0000);
    DJMemory::MemoryCue cue;
    cue.start = 10;
    cue.end = 12;
    d.annotations.memoryCues.push_back(cue);
    d.annotations.gridBackup = DJMemory::GridBackup{.offset = 0.1, .bpm = 128};
    return d;
}

B2BSnapshot snapshot() {
    B2BSnapshot s;
    s.revision = 7;
    s.hostTime = 1234.5;
    s.decks = {deck("A"), deck("B")};
    s.parameters = parameterTable(true);
    return s;
}

using Change = std::function<void(B2BSnapshot&)>;
struct Case {
    const char* what;
    Change change;
    bool valid;
};

B2BDeckState& a(B2BSnapshot& s) { return s.decks[0]; }
B2BAnnotations& notes(B2BSnapshot& s) { return s.decks[0].annotations; }
QString bytes(qsizetype n) { return QString(n, u'x'); }
// 2048 bytes of UTF-8 made of two-byte letters.
QString umlauts(qsizetype n) { return QString(n, QChar(0x00FC)); }

}  // namespace

TEST(B2BSnapshot, ValidityChecksEveryBound) {
    const Case cases[] = {
        {"as built", [](B2BSnapshot&) {}, true},
        // Snapshot
        {"decks B, A", [](B2BSnapshot& s) { std::swap(s.decks[0], s.decks[1]); }, true},
        {"decks A, A", [](B2BSnapshot& s) { s.decks[1].side = QStringLiteral("A"); }, false},
        {"three decks", [](B2BSnapshot& s) { s.decks.push_back(deck("B")); }, false},
        {"one level", [](B2BSnapshot& s) { s.levels = {0}; }, false},
        {"levels 32, 0", [](B2BSnapshot& s) { s.levels = {32, 0}; }, true},
        {"levels -0, 0", [](B2BSnapshot& s) { s.levels = {-0.0f, 0}; }, true},
        {"levels 32.5, 0", [](B2BSnapshot& s) { s.levels = {32.5, 0}; }, false},
        {"levels NaN", [](B2BSnapshot& s) { s.levels = {float(kNaN), 0}; }, false},
        {"hostTime infinite", [](B2BSnapshot& s) { s.hostTime = kInf; }, false},
        {"recording one year", [](B2BSnapshot& s) { s.recordingSeconds = 31536000; }, true},
        {"recording beyond a year", [](B2BSnapshot& s) { s.recordingSeconds = 31536000.5; }, false},
        {"routing of 33 characters", [](B2BSnapshot& s) { s.headphoneRouting = bytes(33); }, false},
        {"unknown routing of 10 characters", [](B2BSnapshot& s) { s.headphoneRouting = bytes(10); }, true},
        {"headphone state missing", [](B2BSnapshot& s) { s.headphoneState = QStringLiteral("missing"); }, true},
        {"headphone state broken", [](B2BSnapshot& s) { s.headphoneState = QStringLiteral("broken"); }, false},
        {"autoFade C", [](B2BSnapshot& s) { s.autoFade = QStringLiteral("C"); }, false},
        {"autoFade B", [](B2BSnapshot& s) { s.autoFade = QStringLiteral("B"); }, true},
        {"master side C", [](B2BSnapshot& s) { s.masterSide = QStringLiteral("C"); }, false},
        {"allowed deck both", [](B2BSnapshot& s) { s.allowedDeck = QStringLiteral("B"); }, true},
        {"allowed deck none", [](B2BSnapshot& s) { s.allowedDeck = QStringLiteral("none"); }, false},
        {"waveform style mono", [](B2BSnapshot& s) { s.waveformStyle = QStringLiteral("mono"); }, true},
        {"waveform style Mono", [](B2BSnapshot& s) { s.waveformStyle = QStringLiteral("Mono"); }, false},
        {"mixer table of 5", [](B2BSnapshot& s) { s.parameters.erase(QStringLiteral("quantize")); }, false},
        {"mixer table with a deck parameter", [](B2BSnapshot& s) { s.parameters[QStringLiteral("volume")] = 0; }, false},
        // Deck state
        {"invalid track", [](B2BSnapshot& s) { a(s).track->title = bytes(2049); }, false},
        {"duration -1", [](B2BSnapshot& s) { a(s).duration = -1; }, false},
        {"position -5", [](B2BSnapshot& s) { a(s).position = -5; }, true},
        {"position NaN", [](B2BSnapshot& s) { a(s).position = kNaN; }, false},
        {"speed -128", [](B2BSnapshot& s) { a(s).speed = -128; }, true},
        {"speed 128.5", [](B2BSnapshot& s) { a(s).speed = 128.5; }, false},
        {"level 33", [](B2BSnapshot& s) { a(s).level = 33; }, false},
        {"bpm 0.5", [](B2BSnapshot& s) { a(s).bpm = 0.5; }, false},
        {"bpm absent", [](B2BSnapshot& s) { a(s).bpm.reset(); }, true},
        {"deck table of 25", [](B2BSnapshot& s) { a(s).parameters.erase(QStringLiteral("pitch")); }, false},
        {"cuePoint beyond a day", [](B2BSnapshot& s) { a(s).cuePoint = -86400.5; }, false},
        {"7 cues", [](B2BSnapshot& s) { a(s).cues.pop_back(); }, false},
        {"9 cues", [](B2BSnapshot& s) { a(s).cues.push_back(std::nullopt); }, false},
        {"cue infinite", [](B2BSnapshot& s) { a(s).cues[0] = kInf; }, false},
        {"grid confidence 1.5", [](B2BSnapshot& s) { a(s).gridConfidence = 1.5; }, false},
        {"first kick beyond a day", [](B2BSnapshot& s) { a(s).firstKick = 90000; }, false},
        {"sync locked", [](B2BSnapshot& s) { a(s).sync = QStringLiteral("locked"); }, true},
        {"sync on", [](B2BSnapshot& s) { a(s).sync = QStringLiteral("on"); }, false},
        {"loopBeats 0.015625", [](B2BSnapshot& s) { a(s).loopBeats = 0.015625; }, true},
        {"loopBeats 1024", [](B2BSnapshot& s) { a(s).loopBeats = 1024; }, true},
        {"loopBeats 1025", [](B2BSnapshot& s) { a(s).loopBeats = 1025; }, false},
        {"loopIn NaN", [](B2BSnapshot& s) { a(s).loopIn = kNaN; }, false},
        {"saved loop name of 320 bytes", [](B2BSnapshot& s) { a(s).savedLoops[0].name = umlauts(160); }, true},
        {"saved loop name of 321 bytes", [](B2BSnapshot& s) { a(s).savedLoops[0].name = umlauts(160) + u'x'; }, false},
        {"saved loop of 0 beats", [](B2BSnapshot& s) { a(s).savedLoops[0].beats = 0; }, false},
        {"129 saved loops", [](B2BSnapshot& s) { a(s).savedLoops.resize(129, a(s).savedLoops[0]); }, false},
        {"rollBeats 65", [](B2BSnapshot& s) { a(s).rollBeats = 65; }, false},
        {"fxKind 16", [](B2BSnapshot& s) { a(s).fxKind = 16; }, true},
        {"fxKind 17", [](B2BSnapshot& s) { a(s).fxKind = 17; }, false},
        {"fxKind -1", [](B2BSnapshot& s) { a(s).fxKind = -1; }, false},
        {"fxBeats 0.1", [](B2BSnapshot& s) { a(s).fxBeats = 0.1; }, false},
        {"mixer mode stems", [](B2BSnapshot& s) { a(s).mixerMode = QStringLiteral("stems"); }, false},
        {"lowerStem 4", [](B2BSnapshot& s) { a(s).lowerStem = 4; }, false},
        {"stem gain 1.0001", [](B2BSnapshot& s) { a(s).stemGains[3] = 1.0001f; }, false},
        {"three stem gains", [](B2BSnapshot& s) { a(s).stemGains.pop_back(); }, false},
        {"stemSolo 3", [](B2BSnapshot& s) { a(s).stemSolo = 3; }, true},
        {"stemSolo 4", [](B2BSnapshot& s) { a(s).stemSolo = 4; }, false},
        {"error of 2048 bytes", [](B2BSnapshot& s) { a(s).error = umlauts(1024); }, true},
        {"error of 2049 bytes", [](B2BSnapshot& s) { a(s).error = umlauts(1024) + u'x'; }, false},
        {"effect of 2049 bytes", [](B2BSnapshot& s) { a(s).effect = bytes(2049); }, false},
        {"sync message of 2049 bytes", [](B2BSnapshot& s) { a(s).syncMessage = bytes(2049); }, false},
        {"stem error of 2049 bytes", [](B2BSnapshot& s) { a(s).stemError = bytes(2049); }, false},
        // Annotations
        {"7 hot cue names", [](B2BSnapshot& s) { notes(s).hotCueNames.pop_back(); }, false},
        {"hot cue name of 321 bytes", [](B2BSnapshot& s) { notes(s).hotCueNames[0] = bytes(321); }, false},
        {"9 hot cue colours", [](B2BSnapshot& s) { notes(s).hotCueColors.push_back(std::nullopt); }, false},
        {"hot loop end NaN", [](B2BSnapshot& s) { notes(s).hotLoopEnds[1] = kNaN; }, false},
        {"7 hot loop ends", [](B2BSnapshot& s) { notes(s).hotLoopEnds.pop_back(); }, false},
        {"128 memory cues", [](B2BSnapshot& s) { notes(s).memoryCues.resize(128, notes(s).memoryCues[0]); }, true},
        {"129 memory cues", [](B2BSnapshot& s) { notes(s).memoryCues.resize(129, notes(s).memoryCues[0]); }, false},
        {"memory cue end beyond a day", [](B2BSnapshot& s) { notes(s).memoryCues[0].end = 86401; }, false},
        {"memory cue name of 321 bytes", [](B2BSnapshot& s) { notes(s).memoryCues[0].name = bytes(321); }, false},
        {"grid backup bpm 0", [](B2BSnapshot& s) { notes(s).gridBackup->bpm = 0; }, false},
        {"grid backup offset NaN", [](B2BSnapshot& s) { notes(s).gridBackup->offset = kNaN; }, false},
        {"intro end beyond a day", [](B2BSnapshot& s) { notes(s).introEnd = 86401; }, false},
        {"outro start NaN", [](B2BSnapshot& s) { notes(s).outroStart = kNaN; }, false},
        {"sync note of 2049 bytes", [](B2BSnapshot& s) { notes(s).syncNote = bytes(2049); }, false},
    };
    for (const auto& c : cases) {
        B2BSnapshot s = snapshot();
        c.change(s);
        EXPECT_EQ(s.isValid(), c.valid) << c.what;
    }
}

TEST(B2BSnapshot, DeckStateAndAnnotationsCheckThemselves) {
    B2BDeckState d = deck("B");
    EXPECT_TRUE(d.isValid());
    d.side = QStringLiteral("C");  // the side is the snapshot's business
    EXPECT_TRUE(d.isValid());
    d.annotations.memoryCues.resize(129);
    EXPECT_FALSE(d.annotations.isValid());
    EXPECT_FALSE(d.isValid());
}

TEST(B2BSnapshot, JsonRoundTripKeepsEveryField) {
    B2BSnapshot s = snapshot();
    s.autoFade = QStringLiteral("B");
    s.processedSequence = 42;
    s.levels = {0.5f, 0.25f};
    B2BDeckState& d = s.decks[1];
    d.error = QStringLiteral("Der Track konnte am Host nicht geladen werden.");
    d.firstKick = 0.2;
    d.syncMessage = QStringLiteral("x");
    d.loopBeats = 4;
    d.loopIn = 3;
    d.rollBeats = 0.5;
    d.effect = QStringLiteral("backspin");
    d.stemError = QStringLiteral("y");
    d.stemSolo = 2;
    d.waveformID = QUuid::createUuid();
    d.stemWaveformID = QUuid::createUuid();
    d.appliedSerial = 9;
    d.fxTailActive = true;
    d.annotations.hotCueNames[0] = QStringLiteral("Drop");
    d.annotations.hotLoopEnds[0] = 20;
    d.annotations.gridIsManual = true;
    d.annotations.introEnd = 16;
    d.annotations.outroStart = 280;
    d.annotations.syncNote = QStringLiteral("z");

    const QJsonValue written = s.toJson();
    EXPECT_FALSE(b2bcoding::containsNonFinite(written));
    const auto read = decode<B2BSnapshot>(test::json(compactJson(written).constData()));
    ASSERT_TRUE(read) << qPrintable(read.error().description());
    EXPECT_EQ(*read, s);
    EXPECT_TRUE(read->isValid());

    // Absent entries of the slot lists are written as null.
    const QJsonObject notesJson = written[QStringLiteral("decks")][1][QStringLiteral("annotations")].toObject();
    EXPECT_TRUE(notesJson[QStringLiteral("hotCueNames")][1].isNull());
    EXPECT_EQ(notesJson[QStringLiteral("hotCueColors")][2].toInt(), 0xFF0000);
}

TEST(B2BSnapshot, DecodingRequiresEveryFieldButTheOptionals) {
    const QJsonObject full = snapshot().toJson().toObject();
    QJsonObject deckJson = full[QStringLiteral("decks")][0].toObject();

    for (const char* optional : {"track", "error", "bpm", "firstKick", "syncMessage", "loopBeats", "loopIn", "rollBeats",
                                 "effect", "stemError", "stemSolo", "waveformID", "stemWaveformID"})
        deckJson.remove(QLatin1StringView(optional));
    const auto lean = decode<B2BDeckState>(deckJson);
    ASSERT_TRUE(lean) << qPrintable(lean.error().description());
    EXPECT_FALSE(lean->track);
    EXPECT_FALSE(lean->bpm);

    // Null reads as absent for an optional member.
    QJsonObject withNull = deckJson;
    withNull.insert(QStringLiteral("bpm"), QJsonValue::Null);
    EXPECT_TRUE(decode<B2BDeckState>(withNull));

    for (const char* required : {"fxTailActive", "annotations", "cues", "appliedSerial", "level", "side"}) {
        QJsonObject missing = deckJson;
        missing.remove(QLatin1StringView(required));
        EXPECT_FALSE(decode<B2BDeckState>(missing)) << required;
    }
    for (const char* required : {"revision", "decks", "levels", "processedSequence", "waveformStyle", "autoDJ"}) {
        QJsonObject missing = full;
        missing.remove(QLatin1StringView(required));
        EXPECT_FALSE(decode<B2BSnapshot>(missing)) << required;
    }
    QJsonObject notesJson = deckJson[QStringLiteral("annotations")].toObject();
    notesJson.remove(QStringLiteral("scratching"));
    EXPECT_FALSE(decode<B2BAnnotations>(notesJson));

    // Mistyped members and counters outside their type fail.
    QJsonObject negative = full;
    negative.insert(QStringLiteral("revision"), -1);
    EXPECT_FALSE(decode<B2BSnapshot>(negative));
    QJsonObject wholeFx = deckJson;
    wholeFx.insert(QStringLiteral("fxKind"), 2.5);
    EXPECT_FALSE(decode<B2BDeckState>(wholeFx));
    QJsonObject lowerCase = deckJson;
    lowerCase.insert(QStringLiteral("generation"), QStringLiteral("6f0c1a52-3b1e-4d8e-9a77-2c4d5e6f7a8b"));
    EXPECT_TRUE(decode<B2BDeckState>(lowerCase));
}

TEST(B2BSnapshot, NumbersThatAreNotFiniteAreNotRepairedOnWriting) {
    B2BSnapshot s = snapshot();
    s.decks[0].annotations.memoryCues[0].start = kNaN;
    EXPECT_TRUE(b2bcoding::containsNonFinite(s.toJson()));
    s = snapshot();
    s.decks[1].cues[5] = kInf;
    EXPECT_TRUE(b2bcoding::containsNonFinite(s.toJson()));
    s = snapshot();
    s.decks[1].savedLoops[0].beats = kNaN;
    EXPECT_TRUE(b2bcoding::containsNonFinite(s.toJson()));
}
