#include "audio/output/AudioOutputDevice.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/FakeAudioHardware.h"

namespace marovelle {
namespace {

using H = AudioHardware;

TEST(AudioOutputDeviceTest, ListsOnlyReadableOutputsInOrderAndLeavesOutLinks) {
    test::FakeAudioHardware hw;
    hw.add(5, QStringLiteral("speakers"));
    hw.add(3, QStringLiteral("mic"), 0).outputs = std::vector<int>{};                       // input only
    hw.add(9, QStringLiteral("zero")).outputs = std::vector<int>{0, 0};                       // sums to 0
    hw.add(4, QStringLiteral("broken")).outputs = std::nullopt;                               // configuration unreadable
    hw.add(6, QStringLiteral("app.marovelle.cue-link.123.ABCDEF12"), 4);                      // our own link
    hw.add(8, QStringLiteral("app.marovelle.cue-link-other"), 4);                             // same prefix
    hw.add(7, QStringLiteral("nameless")).name = std::nullopt;
    hw.add(10, QStringLiteral("x")).uid = std::nullopt;
    hw.add(2, QStringLiteral("interface"), 4).outputs = std::vector<int>{2, 6};
    hw.add(11, QStringLiteral("plain")).transport = std::nullopt;                             // transport unreadable

    const auto devices = AudioOutputDevice::all(hw);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0], (AudioOutputDevice{5, QStringLiteral("speakers"), QStringLiteral("speakers Name"), 2,
                                             AudioTransport::usb}));
    EXPECT_EQ(devices[1].uid, QStringLiteral("interface"));
    EXPECT_EQ(devices[1].channels, 8);
    EXPECT_EQ(devices[2].transport, AudioTransport::other);
    EXPECT_EQ(devices[2].transport.label(), QStringLiteral("Audio"));

    EXPECT_EQ(AudioOutputDevice::withUID(QStringLiteral("interface"), hw)->id, 2u);
    EXPECT_FALSE(AudioOutputDevice::withUID(QStringLiteral("Interface"), hw));
    EXPECT_EQ(AudioOutputDevice::outputChannelCount(2, hw), 8);
    EXPECT_EQ(AudioOutputDevice::outputChannelCount(4, hw), 0);
    EXPECT_EQ(AudioOutputDevice::outputChannelCount(99, hw), 0);
    EXPECT_EQ(AudioOutputDevice::stringProperty(5, H::StringProperty::name, hw), QStringLiteral("speakers Name"));
    EXPECT_FALSE(AudioOutputDevice::stringProperty(7, H::StringProperty::name, hw));

    hw.idsOverride = std::nullopt;
    hw.devices.clear();
    EXPECT_TRUE(AudioOutputDevice::all(hw).empty());
}

TEST(AudioOutputDeviceTest, DefaultOutputZeroOrUnreadableIsNothing) {
    test::FakeAudioHardware hw;
    EXPECT_FALSE(AudioOutputDevice::defaultOutputID(hw));
    hw.defaultDevice = 0;
    EXPECT_FALSE(AudioOutputDevice::defaultOutputID(hw));
    hw.defaultDevice = 7;
    EXPECT_EQ(AudioOutputDevice::defaultOutputID(hw), 7u);
}

TEST(AudioOutputDeviceTest, LatencyAddsDeviceSafetyBufferAndFirstStream) {
    test::FakeAudioHardware hw;
    auto& d = hw.add(1, QStringLiteral("a"));
    EXPECT_NEAR(*AudioOutputDevice::outputLatency(1, hw), 512.0 / 48000.0, 1e-12);  // about 10.7 ms

    d.latency = 10;
    d.safety = std::nullopt;  // unreadable parts count as 0
    d.buffer = 256;
    d.streamLatencies = std::vector<std::uint32_t>{24, 1000};
    EXPECT_NEAR(*AudioOutputDevice::outputLatency(1, hw), 290.0 / 48000.0, 1e-12);

    for (const auto rate : {std::optional<double>{}, std::optional<double>{7999.0}, std::optional<double>{NAN}}) {
        d.rate = rate;
        EXPECT_FALSE(AudioOutputDevice::outputLatency(1, hw));
    }
}

TEST(AudioOutputDeviceTest, TransportCodesLabelsAndRawValues) {
    struct Case {
        const char* code;
        AudioTransport expected;
    };
    const Case cases[] = {
        {"bltn", AudioTransport::builtIn},     {"usb ", AudioTransport::usb},
        {"blue", AudioTransport::bluetooth},   {"blea", AudioTransport::bluetooth},
        {"thun", AudioTransport::thunderbolt}, {"1394", AudioTransport::thunderbolt},
        {"pci ", AudioTransport::thunderbolt}, {"dprt", AudioTransport::display},
        {"hdmi", AudioTransport::display},     {"airp", AudioTransport::airPlay},
        {"virt", AudioTransport::virtual_},    {"grup", AudioTransport::virtual_},
        {"usb_", AudioTransport::other},
    };
    for (const Case& c : cases) {
        char code[5] = {c.code[0], c.code[1], c.code[2], c.code[3], 0};
        EXPECT_EQ(AudioTransport::fromCoreAudio(H::transportCode(code)), c.expected) << c.code;
    }
    EXPECT_EQ(AudioTransport::fromCoreAudio(0), AudioTransport::other);

    EXPECT_EQ(AudioTransport(AudioTransport::builtIn).label(), QStringLiteral("Eingebaut"));
    EXPECT_EQ(AudioTransport(AudioTransport::display).label(), QStringLiteral("Bildschirm"));
    EXPECT_EQ(AudioTransport(AudioTransport::virtual_).label(), QStringLiteral("Virtuell"));
    EXPECT_EQ(AudioTransport(AudioTransport::thunderbolt).label(), QStringLiteral("Thunderbolt"));

    for (int v = AudioTransport::builtIn; v <= AudioTransport::other; ++v) {
        const AudioTransport t{AudioTransport::Value(v)};
        EXPECT_EQ(AudioTransport::fromRaw(t.rawValue()), t);
        EXPECT_EQ(t.isWireless(), v == AudioTransport::bluetooth || v == AudioTransport::airPlay);
    }
    EXPECT_EQ(AudioTransport(AudioTransport::virtual_).rawValue(), QStringLiteral("virtual"));
    EXPECT_FALSE(AudioTransport::fromRaw(QStringLiteral("USB")));
}

TEST(AudioOutputDeviceTest, RecordsDifferingOnlyInTransportDiffer) {
    AudioOutputDevice a{1, QStringLiteral("u"), QStringLiteral("n"), 2, AudioTransport::usb};
    AudioOutputDevice b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.transport = AudioTransport::bluetooth;
    EXPECT_NE(a, b);
    EXPECT_NE(std::vector{a}, std::vector{b});
}

}  // namespace
}  // namespace marovelle
