#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "b2b/protocol/B2BAsset.h"
#include "b2b/protocol/B2BPlaylist.h"
#include "b2b/protocol/B2BTrack.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

const QUuid kId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

B2BTrack track(const QString& title) {
    B2BTrack t;
    t.id = kId;
    t.title = title;
    return t;
}

TEST(B2BTrackTest, ValidityFollowsEveryLimit) {
    struct Case {
        const char* name;
        std::function<void(B2BTrack&)> change;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"title 2048 bytes", [](B2BTrack& t) { t.title = QString(1024, u'ä'); }, true},
        {"title 2049 bytes", [](B2BTrack& t) { t.title = QString(1024, u'ä') + u'a'; }, false},
        {"artist 2049 bytes", [](B2BTrack& t) { t.artist = QString(2049, u'a'); }, false},
        {"album 513 bytes", [](B2BTrack& t) { t.album = QString(513, u'a'); }, true},
        {"genre 512 bytes", [](B2BTrack& t) { t.genre = QString(512, u'a'); }, true},
        {"genre 513 bytes", [](B2BTrack& t) { t.genre = QString(513, u'a'); }, false},
        {"rating 6", [](B2BTrack& t) { t.rating = 6; }, true},
        {"rating 0", [](B2BTrack& t) { t.rating = 0; }, false},
        {"rating 7", [](B2BTrack& t) { t.rating = 7; }, false},
        {"key 23", [](B2BTrack& t) { t.key = 23; }, true},
        {"key 24", [](B2BTrack& t) { t.key = 24; }, false},
        {"key -1", [](B2BTrack& t) { t.key = -1; }, false},
        {"plays 2147483647", [](B2BTrack& t) { t.plays = 2147483647; }, true},
        {"plays 2147483648", [](B2BTrack& t) { t.plays = 2147483648LL; }, false},
        {"plays -1", [](B2BTrack& t) { t.plays = -1; }, false},
        {"loudness -200", [](B2BTrack& t) { t.loudness = -200; }, true},
        {"loudness -200.1", [](B2BTrack& t) { t.loudness = -200.1; }, false},
        {"loudness NaN", [](B2BTrack& t) { t.loudness = kNaN; }, false},
        {"bpm 0", [](B2BTrack& t) { t.bpm = 0; }, true},
        {"bpm 1000.5", [](B2BTrack& t) { t.bpm = 1000.5; }, false},
        {"duration 86400", [](B2BTrack& t) { t.duration = 86400; }, true},
        {"duration infinite", [](B2BTrack& t) { t.duration = INFINITY; }, false},
        {"added 1970", [](B2BTrack& t) { t.addedAt = Date::fromUnixSeconds(0); }, true},
        {"added before 1970", [](B2BTrack& t) { t.addedAt = Date::fromUnixSeconds(-1); }, false},
        {"added year 3000", [](B2BTrack& t) { t.addedAt = Date::fromUnixSeconds(3.250368e10); }, true},
        {"added after 3000", [](B2BTrack& t) { t.addedAt = Date::fromUnixSeconds(3.2504e10); }, false},
    };
    for (const Case& c : cases) {
        B2BTrack t = track(QStringLiteral("Title"));
        c.change(t);
        EXPECT_EQ(t.isValid(), c.valid) << c.name;
    }
}

TEST(B2BTrackTest, DecodesOptionalFieldsAsAbsentAndRoundTrips) {
    const auto minimal = decode<B2BTrack>(test::json(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","title":"T"})"));
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(*minimal, track(QStringLiteral("T")));
    EXPECT_EQ(test::jsonText(minimal->toJson()), R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"T"})");
    EXPECT_FALSE(decode<B2BTrack>(test::json(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})")).has_value());
    EXPECT_FALSE(decode<B2BTrack>(test::json(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"T","key":1.5})"))
                     .has_value());

    const B2BTrack full{kId, QStringLiteral("T"), QStringLiteral("A"), 201.5, 124, 7, QStringLiteral("Al"),
                        QStringLiteral("House"), Date(7.5e8), 3, -9.5, 5};
    EXPECT_EQ(decode<B2BTrack>(full.toJson()), full);
}

B2BAsset validAsset(size_t points) {
    B2BAsset a;
    a.id = a.generation = kId;
    a.side = QStringLiteral("A");
    a.amplitude = a.low = a.mid = a.high = std::vector<float>(points, 0.5f);
    a.stemPeaks = std::vector<float>(points * 4 < 16384 ? points * 4 : 16384, 32.0f);
    return a;
}

TEST(B2BAssetTest, ValidityFollowsEveryLimit) {
    struct Case {
        const char* name;
        std::function<void(B2BAsset&)> change;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"8192 points", [](B2BAsset&) {}, true},
        {"8193 points", [](B2BAsset& a) { a = validAsset(8193); }, false},
        {"low one short", [](B2BAsset& a) { a.low.pop_back(); }, false},
        {"amplitude 1.0001", [](B2BAsset& a) { a.amplitude[3] = 1.0001f; }, false},
        {"high NaN", [](B2BAsset& a) { a.high[0] = NAN; }, false},
        {"mid negative", [](B2BAsset& a) { a.mid[0] = -0.01f; }, false},
        {"cover 262144 bytes", [](B2BAsset& a) { a.cover = QByteArray(262144, 'j'); }, true},
        {"cover 262145 bytes", [](B2BAsset& a) { a.cover = QByteArray(262145, 'j'); }, false},
        {"stem peaks 6", [](B2BAsset& a) { a.stemPeaks.resize(6); }, false},
        {"stem peaks 16388", [](B2BAsset& a) { a.stemPeaks.resize(16388); }, false},
        {"stem peak 32.5", [](B2BAsset& a) { a.stemPeaks[1] = 32.5f; }, false},
        {"stem peak -0.1", [](B2BAsset& a) { a.stemPeaks[1] = -0.1f; }, false},
        {"stem peak -0", [](B2BAsset& a) { a.stemPeaks[1] = -0.0f; }, true},
        {"side C", [](B2BAsset& a) { a.side = QStringLiteral("C"); }, false},
    };
    for (const Case& c : cases) {
        B2BAsset a = validAsset(8192);
        c.change(a);
        EXPECT_EQ(a.isValid(), c.valid) << c.name;
    }
}

TEST(B2BAssetTest, CodesBase64CoverAndFloatLists) {
    B2BAsset a = validAsset(2);
    a.cover = QByteArray("\xff\xd8\xff", 3);
    const QJsonValue json = a.toJson();
    EXPECT_EQ(json[QLatin1StringView("cover")].toString(), QStringLiteral("/9j/"));
    EXPECT_FALSE(json.toObject().contains(QLatin1StringView("waveformID")));
    const auto back = decode<B2BAsset>(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(test::jsonText(back->toJson()), test::jsonText(json));

    QJsonObject broken = json.toObject();
    broken.insert(QLatin1StringView("cover"), QStringLiteral("/9j"));  // unpadded
    EXPECT_FALSE(decode<B2BAsset>(broken).has_value());
    broken = json.toObject();
    broken.insert(QLatin1StringView("low"), test::json("[0.5, 1e39]"));  // not a 32-bit float
    EXPECT_FALSE(decode<B2BAsset>(broken).has_value());
    broken = json.toObject();
    broken.remove(QLatin1StringView("stemPeaks"));
    EXPECT_FALSE(decode<B2BAsset>(broken).has_value());
}

TEST(B2BPlaylistTest, DecodesAndChecksSourceLists) {
    const auto p = decode<B2BPlaylist>(test::json(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Warm-up"})"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, QStringLiteral("Warm-up"));
    EXPECT_FALSE(decode<B2BPlaylist>(test::json(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})")).has_value());

    std::vector<B2BPlaylist> list;
    for (int i = 0; i < 256; ++i)
        list.push_back({QUuid::createUuid(), QString(512, u'n')});
    EXPECT_TRUE(B2BPlaylist::listIsValid(list));
    list.push_back({QUuid::createUuid(), QStringLiteral("one more")});
    EXPECT_FALSE(B2BPlaylist::listIsValid(list));
    EXPECT_FALSE(B2BPlaylist::listIsValid({{kId, QString(513, u'n')}}));
    EXPECT_FALSE(B2BPlaylist::listIsValid({{kId, QString()}}));
    EXPECT_FALSE(B2BPlaylist::listIsValid({{kId, QStringLiteral("a")}, {kId, QStringLiteral("b")}}));
}

}  // namespace
}  // namespace marovelle
