#include <gtest/gtest.h>

#include <QJsonObject>

#include "library/formats/Mp3Bytes.h"
#include "library/model/Coding.h"
#include "library/model/TrackTagValues.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

const QString yearMessage =
    QStringLiteral("Bitte ein vierstelliges Jahr oder ein ISO-Datum eintragen, zum Beispiel 2026.");
const QString trackMessage =
    QStringLiteral("Track: eine Nummer oder Nummer/Gesamtzahl eingeben, zum Beispiel 3/12.");
const QString discMessage = QStringLiteral("Disc: eine Nummer oder Nummer/Gesamtzahl eingeben, zum Beispiel 3/12.");
const QString bpmMessage = QStringLiteral("BPM muss zwischen 1 und 999 liegen.");

TrackTagValues titled() { return mp3::values({{&TrackTagValues::title, u"T"_qs}}); }

std::optional<QString> check(QString TrackTagValues::* field, const char* text) {
    TrackTagValues v = titled();
    v.*field = QString::fromUtf8(text);
    return v.validate();
}

TEST(TrackTagValues, TitleIsCheckedFirst) {
    EXPECT_EQ(titled().validate(), std::nullopt);
    TrackTagValues v = mp3::values(
        {{&TrackTagValues::title, u"   "_qs}, {&TrackTagValues::year, u"x"_qs}, {&TrackTagValues::track, u"0"_qs}});
    EXPECT_EQ(v.validate(), QStringLiteral("Bitte einen Titel eintragen."));
    v.title = QStringLiteral("Song");
    EXPECT_EQ(v.validate(), yearMessage);  // only the first failing rule speaks
}

TEST(TrackTagValues, YearForms) {
    for (const char* ok : {"2026", "2026-03", "2026-03-14", "2026-03-14T21:30:00Z", "2026-03-14T21:30:00+01:00",
                           "2026-13-45"})
        EXPECT_EQ(check(&TrackTagValues::year, ok), std::nullopt) << ok;
    for (const char* bad : {"26", "2026-3", "20261", "2026-03-14T", " 2026", "2026 ", "2026\n"})
        EXPECT_EQ(check(&TrackTagValues::year, bad), yearMessage) << bad;
}

TEST(TrackTagValues, TrackAndDiscNumbers) {
    for (const char* ok : {"3", "03", "+3", "3/12", "12/12", "9999"}) {
        EXPECT_EQ(check(&TrackTagValues::track, ok), std::nullopt) << ok;
        EXPECT_EQ(check(&TrackTagValues::disc, ok), std::nullopt) << ok;
    }
    for (const char* bad : {"0", "10000", "12/3", "3/", "/12", "1/2/3", "3a", "-1", "3 ", " 3",
                            "99999999999999999999"}) {
        EXPECT_EQ(check(&TrackTagValues::track, bad), trackMessage) << bad;
        EXPECT_EQ(check(&TrackTagValues::disc, bad), discMessage) << bad;
    }
    TrackTagValues both = titled();
    both.track = QStringLiteral("0");
    both.disc = QStringLiteral("0");
    EXPECT_EQ(both.validate(), trackMessage);
}

TEST(TrackTagValues, Bpm) {
    for (const char* ok : {"128", "128.5", "128,5", "1", "999", "1e2", "+120"})
        EXPECT_EQ(check(&TrackTagValues::bpm, ok), std::nullopt) << ok;
    for (const char* bad : {"0.99", "999.01", "1.000,5", "128 bpm", " 128", "inf", "nan", "+-5", "abc"})
        EXPECT_EQ(check(&TrackTagValues::bpm, bad), bpmMessage) << bad;
}

TEST(TrackTagValues, EqualityIgnoresUnicodeComposition) {
    TrackTagValues a = titled();
    TrackTagValues b = titled();
    a.artist = QStringLiteral("Beyonc\u00e9");
    b.artist = QStringLiteral("Beyonce\u0301");
    EXPECT_EQ(a, b);
    b.artist = QStringLiteral("Beyonce");
    EXPECT_NE(a, b);
}

TEST(TrackTagValues, JsonHasAllElevenKeysAndRequiresThem) {
    const TrackTagValues v = mp3::values({{&TrackTagValues::title, u"T"_qs}, {&TrackTagValues::comment, u"c"_qs}});
    const QJsonObject o = v.toJson().toObject();
    EXPECT_EQ(o.size(), 11);
    EXPECT_EQ(o.value(QStringLiteral("album")).toString(), QString());
    EXPECT_EQ(TrackTagValues::fromJson(o), v);

    QJsonObject extra = o;
    extra.insert(QStringLiteral("rating"), 5);
    EXPECT_EQ(decode<TrackTagValues>(QJsonValue(extra)).value(), v);
    QJsonObject missing = o;
    missing.remove(QStringLiteral("comment"));
    EXPECT_FALSE(decode<TrackTagValues>(QJsonValue(missing)).has_value());
    QJsonObject wrongType = o;
    wrongType.insert(QStringLiteral("bpm"), 128);
    EXPECT_FALSE(decode<TrackTagValues>(QJsonValue(wrongType)).has_value());
}

}  // namespace
}  // namespace marovelle
