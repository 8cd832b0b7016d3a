#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "b2b/protocol/B2BMessage.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

using Kind = B2BMessage::Kind;
using Role = B2BMessage::Role;
using Link = B2BMessage::Link;

const QUuid kA = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
const QUuid kB = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"));

B2BAction setAction(B2BParameter parameter, std::optional<QString> side, double value) {
    B2BAction a;
    a.operation = B2BAction::Operation::set;
    a.parameter = parameter;
    a.side = std::move(side);
    a.values = {value};
    return a;
}

B2BCommand command(B2BAction action) {
    B2BCommand c;
    c.epoch = kA;
    c.sequence = 9;
    c.revision = 40;
    c.action = std::move(action);
    c.generations = {{QStringLiteral("A"), kB}};
    return c;
}

B2BAsset asset() {
    B2BAsset a;
    a.id = a.generation = kB;
    a.side = QStringLiteral("B");
    a.amplitude = a.low = a.mid = a.high = {0.25f};
    return a;
}

// One message of every case, in declaration order.
std::vector<B2BMessage> everyCase() {
    B2BTrack track;
    track.id = kA;
    track.title = QStringLiteral("Track");
    return {
        B2BMessage::Hello{4, kA, kB, QStringLiteral("Studio"), false, std::nullopt},
        B2BMessage::Waiting{},
        B2BMessage::Welcome{kA, kB, QStringLiteral("Host")},
        B2BMessage::Denied{QStringLiteral("nein")},
        B2BMessage::Ping{1, 12.5},
        B2BMessage::Pong{1, 12.5},
        B2BSnapshot{},
        command(setAction(B2BParameter::volume, QStringLiteral("A"), 0.5)),
        B2BPointerMessage{kA, 2, std::nullopt},
        B2BMessage::MonitorPermission{true},
        B2BMessage::MonitorInterrupted{},
        B2BMessage::MonitorRequest{true},
        B2BMessage::MonitorOffer{kA, kB, QByteArray(32, '\x07'), 50000},
        B2BMessage::MonitorPreview{kA, 30},
        B2BMessage::MonitorPreviewResult{},
        B2BMessage::MonitorPreviewState{kA, 1, 200, true},
        B2BMessage::Result{17, std::nullopt},
        B2BMessage::LibraryRequest{kA, QStringLiteral("house"), 0, QStringLiteral("title"), true, kB},
        B2BMessage::LibrarySources{{{kA, QStringLiteral("Warm-up")}}},
        B2BMessage::LibraryPage{kB, {track}, 1, 0},
        B2BMessage::AssetRequest{QStringLiteral("A"), kB},
        asset(),
        B2BMessage::WaveformRequest{QStringLiteral("B"), kA, kB, 4096},
        B2BWaveformChunk{QStringLiteral("B"), kA, kB, 0, 2, QByteArray("\1\2", 2)},
        B2BMessage::Goodbye{},
    };
}

TEST(B2BMessageTest, EveryCaseRoundTripsUnderItsName) {
    const auto messages = everyCase();
    ASSERT_EQ(int(messages.size()), B2BMessage::kindCount);
    for (int i = 0; i < B2BMessage::kindCount; ++i) {
        const B2BMessage& m = messages[size_t(i)];
        EXPECT_EQ(m.kind(), Kind(i));
        const auto bytes = m.encode();
        ASSERT_TRUE(bytes.has_value()) << i;
        const QJsonObject json = m.toJson();
        ASSERT_EQ(json.keys(), QStringList{B2BMessage::caseName(Kind(i))});
        const auto back = B2BMessage::decode(*bytes);
        ASSERT_TRUE(back.has_value()) << bytes->toStdString() << ": " << back.error().description().toStdString();
        EXPECT_EQ(back->kind(), Kind(i));
        EXPECT_EQ(test::jsonText(back->toJson()), test::jsonText(json));
    }
}

TEST(B2BMessageTest, WritesTheDocumentedForms) {
    const auto text = [](const B2BMessage& m) { return QString::fromUtf8(*m.encode()); };
    EXPECT_EQ(test::jsonText(B2BMessage(B2BMessage::Hello{4, kA, kB, QStringLiteral("Studio"), false, {}}).toJson()),
              R"({"hello":{"bulk":false,"name":"Studio","peer":"0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9",)"
              R"("session":"6F9619FF-8B86-D011-B42D-00C04FC964FF","version":4}})");
    EXPECT_EQ(text(B2BMessage::Waiting{}), R"({"waiting":{}})");
    EXPECT_EQ(text(B2BMessage::Result{17, {}}), R"({"result":{"_0":17}})");
    EXPECT_EQ(text(B2BMessage::MonitorPreviewResult{}), R"({"monitorPreviewResult":{}})");
    const QString key = B2BMessage(B2BMessage::MonitorOffer{kA, kB, QByteArray(32, '\xff'), 1})
                            .toJson()[QLatin1StringView("monitorOffer")][QLatin1StringView("_2")]
                            .toString();
    EXPECT_EQ(key.size(), 44);
    EXPECT_TRUE(key.endsWith(QStringLiteral("//8=")) && !key.endsWith(QStringLiteral("==")));
}

TEST(B2BMessageTest, NonFiniteNumbersCannotBeWritten) {
    EXPECT_FALSE(B2BMessage(B2BMessage::Ping{1, NAN}).encode());
    EXPECT_FALSE(B2BMessage(B2BMessage::MonitorPreview{{}, INFINITY}).encode());
    EXPECT_FALSE(B2BMessage(command(setAction(B2BParameter::crossfader, {}, NAN))).encode());
    B2BAsset broken = asset();
    broken.low = {NAN};
    EXPECT_FALSE(B2BMessage(broken).encode());
}

TEST(B2BMessageTest, ReadingFollowsTheRules) {
    const char* twoKeys = "Invalid number of keys found, expected one.";
    struct Case {
        const char* json;
        std::optional<Kind> kind;  // nothing: the reading fails
        const char* error = nullptr;
    };
    const std::vector<Case> cases = {
        {R"({"waiting":{}})", Kind::waiting},
        {R"({"waiting":{"x":1}})", Kind::waiting},
        {R"({"waiting":null})", {}},
        {R"({"waiting":[]})", {}},
        {R"({"goodbye":true})", {}},
        {R"({"ping":{"_0":1,"_1":0.5},"extra":{}})", Kind::ping},
        {R"({"ping":{"_0":1,"_1":0.5},"pong":{"_0":1,"_1":0.5}})", {}, twoKeys},
        {R"({})", {}, twoKeys},
        {R"({"ding":{}})", {}, twoKeys},
        {R"([{"waiting":{}}])", {}},
        {R"({"ping":{"_0":1}})", {}},
        {R"({"ping":{"_0":-1,"_1":0.5}})", {}},
        {R"({"ping":{"_0":1.5,"_1":0.5}})", {}},
        {R"({"ping":{"_0":"1","_1":0.5}})", {}},
        {R"({"ping":{"_0":18446744073709551615,"_1":0.5}})", Kind::ping},  // the largest UInt64
        {R"({"ping":{"_0":9223372036854775807,"_1":0.5}})", Kind::ping},
        {R"({"hello":{"version":4,"session":"6f9619ff-8b86-d011-b42d-00c04fc964ff",)"
         R"("peer":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"x","bulk":true,"resume":null}})", Kind::hello},
        {R"({"hello":{"version":4,"session":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
         R"("peer":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"x"}})", {}},
        {R"({"hello":{"version":4,"session":"6F9619FF8B86D011B42D00C04FC964FF",)"
         R"("peer":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"x","bulk":false}})", {}},
        {R"({"monitorOffer":{"_0":"6F9619FF-8B86-D011-B42D-00C04FC964FF","_1":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
         R"("_2":"AAAA","_3":65535}})", Kind::monitorOffer},
        {R"({"monitorOffer":{"_0":"6F9619FF-8B86-D011-B42D-00C04FC964FF","_1":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
         R"("_2":"AAAA","_3":65536}})", {}},
        {R"({"monitorOffer":{"_0":"6F9619FF-8B86-D011-B42D-00C04FC964FF","_1":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
         R"("_2":"AA*A","_3":1}})", {}},
        {R"({"monitorOffer":{"_0":"6F9619FF-8B86-D011-B42D-00C04FC964FF","_1":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
         R"("_2":"AAA","_3":1}})", {}},
        {R"({"monitorPreviewResult":{"_0":null}})", Kind::monitorPreviewResult},
        {R"({"result":{"_0":17,"_1":null}})", Kind::result},
        {R"({"denied":{"_0":null}})", {}},
        {R"({"snapshot":{"_0":{}}})", {}},
        {R"({"librarySources":{"_0":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}]}})", {}},
    };
    for (const Case& c : cases) {
        const auto m = B2BMessage::decode(QByteArray(c.json));
        EXPECT_EQ(m.has_value(), c.kind.has_value()) << c.json;
        if (m && c.kind) {
            EXPECT_EQ(m->kind(), *c.kind) << c.json;
        }
        if (!m && c.error) {
            EXPECT_EQ(m.error().debugDescription, QString::fromLatin1(c.error)) << c.json;
        }
    }
    EXPECT_FALSE(B2BMessage::decode("{\"waiting\":{}").has_value());

    const auto hello = B2BMessage::decode(cases[16].json);
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(hello->as<B2BMessage::Hello>()->session, kA);  // either case reads alike
    EXPECT_FALSE(hello->as<B2BMessage::Hello>()->resume);
    EXPECT_TRUE(QString::fromUtf8(*hello->encode()).contains(kA.toString(QUuid::WithoutBraces).toUpper()));
}

// Unsigned 64-bit numbers are read from their own digits: Qt's JSON rounds beyond 2^53.
TEST(B2BMessageTest, UnsignedNumbersAreReadExactly) {
    const std::vector<std::pair<const char*, std::optional<quint64>>> cases = {
        {"0", 0},
        {"9007199254740992", 9007199254740992ull},        // 2^53
        {"9007199254740993", 9007199254740993ull},        // 2^53 + 1
        {"9007199254740993.0", 9007199254740993ull},
        {"9223372036854775808", 9223372036854775808ull},  // 2^63
        {"18446744073709551615", 18446744073709551615ull},
        {"1.8446744073709551615e19", 18446744073709551615ull},
        {"1e3", 1000},
        {"-0", 0},
        {"18446744073709551616", {}},  // 2^64
        {"-1", {}},
        {"1.5", {}},
        {"1.0000000000000000001", {}},
        {"1e-3", {}},
        {"\"1\"", {}},
    };
    for (const auto& [number, expected] : cases) {
        const QByteArray ping = QByteArray(R"({"ping":{"_1":0.5,"_0":)") + number + "}}";
        const auto m = B2BMessage::decode(ping);
        ASSERT_EQ(m.has_value(), expected.has_value()) << number;
        if (m) {
            EXPECT_EQ(m->as<B2BMessage::Ping>()->number, *expected) << number;
        }
    }
    // Nested, with an escaped key: of two members of the same name the last counts.
    const auto pointer = B2BMessage::decode(
        R"({"pointer":{"_0":{"epoch":"6F9619FF-8B86-D011-B42D-00C04FC964FF","sequence":3,)"
        R"("\u0073equence":18446744073709551613}}})");
    ASSERT_TRUE(pointer.has_value());
    EXPECT_EQ(pointer->as<B2BPointerMessage>()->sequence, 18446744073709551613ull);
}

TEST(B2BMessageTest, UnsignedNumbersAreWrittenExactly) {
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    B2BSnapshot snapshot;
    snapshot.revision = max;
    snapshot.processedSequence = max - 1;
    snapshot.decks.resize(2);
    snapshot.decks[0].appliedSerial = 7;
    snapshot.decks[1].appliedSerial = max - 2;
    B2BCommand c = command(setAction(B2BParameter::volume, QStringLiteral("A"), 0.5));
    c.sequence = max - 3;
    c.revision = 9223372036854775808ull;
    const std::vector<B2BMessage> messages = {B2BMessage::Ping{max, 1},  B2BMessage::Pong{max - 1, 1},
                                              B2BMessage::Result{max, {}}, snapshot, c,
                                              B2BPointerMessage{kA, max, std::nullopt}};
    for (const B2BMessage& m : messages) {
        const auto bytes = m.encode();
        ASSERT_TRUE(bytes.has_value());
        EXPECT_FALSE(bytes->contains("e+19")) << bytes->toStdString();
        const auto back = B2BMessage::decode(*bytes);
        ASSERT_TRUE(back.has_value()) << bytes->toStdString() << ": " << back.error().description().toStdString();
        EXPECT_EQ(*back->encode(), *bytes);
    }
    EXPECT_EQ(*B2BMessage(B2BMessage::Ping{max, 1}).encode(), R"({"ping":{"_0":18446744073709551615,"_1":1}})");
    const auto back = B2BMessage::decode(*B2BMessage(snapshot).encode());
    ASSERT_TRUE(back.has_value());
    const B2BSnapshot& read = *back->as<B2BSnapshot>();
    EXPECT_EQ(read.revision, max);
    EXPECT_EQ(read.processedSequence, max - 1);
    EXPECT_EQ(read.decks.at(0).appliedSerial, 7u);
    EXPECT_EQ(read.decks.at(1).appliedSerial, max - 2);
    EXPECT_EQ(B2BMessage::decode(*B2BMessage(c).encode())->as<B2BCommand>()->sequence, max - 3);
}

TEST(B2BMessageTest, ReceiverTakesMessagesOnlyInTheirDirectionAndOnTheirLink) {
    // Per case: host on control, host on bulk, guest on control, guest on bulk.
    const std::vector<std::array<bool, 4>> routes = {
        {true, true, false, false},    // hello (the host's admission answers it on any link)
        {false, false, true, false},   // waiting
        {false, false, true, false},   // welcome
        {false, false, true, false},   // denied
        {true, false, false, false},   // ping
        {false, false, true, false},   // pong
        {false, false, true, false},   // snapshot
        {true, false, false, false},   // command
        {true, false, true, false},    // pointer
        {false, false, true, false},   // monitorPermission
        {false, false, true, false},   // monitorInterrupted
        {true, false, false, false},   // monitorRequest
        {false, false, true, false},   // monitorOffer
        {true, false, false, false},   // monitorPreview
        {false, false, true, false},   // monitorPreviewResult
        {false, false, true, false},   // monitorPreviewState
        {false, false, true, false},   // result
        {false, true, false, false},   // libraryRequest
        {false, false, false, true},   // librarySources
        {false, false, false, true},   // libraryPage
        {false, true, false, false},   // assetRequest
        {false, false, false, true},   // asset
        {false, true, false, false},   // waveformRequest
        {false, false, false, true},   // waveformChunk
        {true, false, true, false},    // goodbye
    };
    const auto messages = everyCase();
    for (size_t i = 0; i < messages.size(); ++i) {
        const B2BMessage& m = messages[i];
        const std::array<bool, 4> got = {m.isAccepted(Role::host, Link::control), m.isAccepted(Role::host, Link::bulk),
                                         m.isAccepted(Role::guest, Link::control),
                                         m.isAccepted(Role::guest, Link::bulk)};
        EXPECT_EQ(got, routes[i]) << B2BMessage::caseName(m.kind()).toStdString();
        EXPECT_EQ(m.isAccepted(Role::host, Link::unassigned), m.kind() == Kind::hello);
    }

    const QByteArray page = *messages[size_t(Kind::libraryPage)].encode();
    EXPECT_TRUE(B2BMessage::read(page, Role::guest, Link::bulk).has_value());
    EXPECT_EQ(B2BMessage::read(page, Role::guest, Link::control).error(), B2BMessage::ReadFailure::misrouted);
    EXPECT_EQ(B2BMessage::read(R"({"ping":{"_0":1}})", Role::host, Link::control).error(),
              B2BMessage::ReadFailure::undecodable);
}

TEST(B2BMessageTest, SendKeysKeepOnlyTheNewestOfWhatSupersedes) {
    std::vector<std::optional<QString>> expected = {
        {}, {}, {}, {}, QStringLiteral("ping"), QStringLiteral("pong"), QStringLiteral("snapshot"),
        QStringLiteral("A.volume.set"), QStringLiteral("pointer"), {}, {}, {}, {}, QStringLiteral("preview"), {},
        QStringLiteral("monitor.preview"), QStringLiteral("result"), QStringLiteral("library"),
        QStringLiteral("library.sources"), QStringLiteral("library"), QStringLiteral("asset.A"),
        QStringLiteral("asset.B"), QStringLiteral("waveform.B"), QStringLiteral("waveform.B"), {},
    };
    const auto messages = everyCase();
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].sendKey(), expected[i]) << B2BMessage::caseName(messages[i].kind()).toStdString();

    EXPECT_EQ(B2BMessage(command(setAction(B2BParameter::crossfader, {}, 0))).sendKey(), u"mix.crossfader.set");
    B2BAction jog;
    jog.operation = B2BAction::Operation::jog;
    jog.side = QStringLiteral("B");
    EXPECT_FALSE(B2BMessage(command(jog)).sendKey());
    B2BAction play;
    play.operation = B2BAction::Operation::play;
    play.side = QStringLiteral("B");
    EXPECT_FALSE(B2BMessage(command(play)).sendKey());
}

}  // namespace
}  // namespace marovelle
