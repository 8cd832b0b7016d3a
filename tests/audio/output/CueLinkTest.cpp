#include "audio/output/CueLink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include "platform/audio/FakeAudioHardware.h"

namespace marovelle {
namespace {

AudioOutputDevice device(std::uint32_t id, const char* uid, int channels) {
    return {id, QString::fromLatin1(uid), QString::fromLatin1(uid), channels, AudioTransport::usb};
}

TEST(CueLinkTest, UidCarriesProcessAndFreshUuid) {
    const QString uid = CueLink::makeUID();
    const QRegularExpression form(QStringLiteral("^app\\.marovelle\\.cue-link\\.(\\d+)\\.[0-9A-F]{8}$"));
    const auto match = form.match(uid);
    ASSERT_TRUE(match.hasMatch()) << uid.toStdString();
    EXPECT_EQ(match.captured(1).toLongLong(), QCoreApplication::applicationPid());
    EXPECT_NE(uid, CueLink::makeUID());
    EXPECT_TRUE(CueLink::isLinkUID(uid));
    EXPECT_TRUE(CueLink::isLinkUID(QStringLiteral("app.marovelle.cue-linkX")));
    EXPECT_FALSE(CueLink::isLinkUID(QStringLiteral("alsa:app.marovelle.cue-link")));
}

TEST(CueLinkTest, RefusesSameDeviceAndLinks) {
    test::FakeAudioHardware hw;
    hw.linkChannelsPerRead = {4};
    const auto master = device(1, "m", 2);
    EXPECT_FALSE(CueLink::create(master, device(2, "m", 2), hw));
    EXPECT_FALSE(CueLink::create(master, device(3, "app.marovelle.cue-link.1.AAAAAAAA", 4), hw));
    EXPECT_FALSE(CueLink::create(device(3, "app.marovelle.cue-link.1.AAAAAAAA", 4), master, hw));
    EXPECT_FALSE(hw.lastLink);
}

TEST(CueLinkTest, WaitsForLateChannelsAndDescribesTheLink) {
    test::FakeAudioHardware hw;
    // The headphone channels appear on the 16th read (about 0.3 s).
    hw.linkChannelsPerRead = std::vector<int>(15, 2);
    hw.linkChannelsPerRead.push_back(6);
    QElapsedTimer clock;
    clock.start();
    const auto link = CueLink::create(device(1, "master", 2), device(2, "phones", 4), hw);
    ASSERT_TRUE(link);
    EXPECT_GE(clock.elapsed(), 280);
    EXPECT_EQ(*link, (CueLink::Device{1000, QStringLiteral("master"), QStringLiteral("phones"), 2, 6}));
    EXPECT_EQ(hw.linkReads, 16);
    ASSERT_TRUE(hw.lastLink);
    EXPECT_EQ(hw.lastLink->name, QStringLiteral("Marovelle Cue Link"));
    EXPECT_EQ(hw.lastLink->clockUID, QStringLiteral("master"));
    EXPECT_EQ(hw.lastLink->followerUID, QStringLiteral("phones"));
    EXPECT_TRUE(CueLink::isLinkUID(hw.lastLink->uid));
    EXPECT_TRUE(hw.destroyedLinks.empty());
}

TEST(CueLinkTest, WithoutAHeadphonePairTheLinkIsDestroyed) {
    struct Case {
        int reported, reads;
    };
    // One headphone channel: all expected channels at once, still no pair. None: 40 reads in vain.
    for (const Case c : {Case{3, 1}, Case{0, 40}}) {
        test::FakeAudioHardware hw;
        hw.linkChannelsPerRead = {c.reported};
        EXPECT_FALSE(CueLink::create(device(1, "master", 2), device(2, "phones", 1), hw));
        EXPECT_EQ(hw.linkReads, c.reads);
        EXPECT_EQ(hw.destroyedLinks, std::vector<std::uint32_t>{1000});
    }
}

TEST(CueLinkTest, PartialLinkWithOnePairIsAccepted) {
    test::FakeAudioHardware hw;
    hw.linkChannelsPerRead = {4};  // master 2 + one pair of the 8 expected
    const auto link = CueLink::create(device(1, "master", 2), device(2, "phones", 6), hw);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->channels, 4);
    EXPECT_EQ(hw.linkReads, 40);
}

TEST(CueLinkTest, ReuseNeedsSameDevicesAndTheHeadphonePair) {
    test::FakeAudioHardware hw;
    hw.linkChannelsPerRead = {6};
    const CueLink::Device link{1000, QStringLiteral("m"), QStringLiteral("p"), 2, 6};
    EXPECT_TRUE(CueLink::reusable(link, QStringLiteral("m"), QStringLiteral("p"), 2, hw));
    EXPECT_FALSE(CueLink::reusable(link, QStringLiteral("m"), QStringLiteral("p"), 3, hw));
    EXPECT_FALSE(CueLink::reusable(link, QStringLiteral("m"), QStringLiteral("q"), 0, hw));
    EXPECT_FALSE(CueLink::reusable(link, QStringLiteral("n"), QStringLiteral("p"), 0, hw));
}

}  // namespace
}  // namespace marovelle
