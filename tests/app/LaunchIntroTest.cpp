#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

#include "app/IntroSound.h"
#include "app/LaunchSequence.h"
#include "platform/audio/FakeAudioHardware.h"

using namespace marovelle;

namespace {

struct IntroSettings {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("intro.ini")), QSettings::IniFormat};
};

class SpeakerHardware : public test::FakeAudioHardware {
public:
    std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t, const AudioStreamFormat& format, AudioOutputStream::RenderCallback render) override {
        requested = format;
        auto stream = std::make_unique<test::PulledStream>(std::move(render));
        last = stream.get();
        return stream;
    }
    AudioStreamFormat requested;
    test::PulledStream* last = nullptr;
};

// One device as the system output: built-in speakers unless told otherwise.
std::uint32_t code(const char* t) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

SpeakerHardware& speaker(SpeakerHardware& hw, const char* transport, const QString& uid = QStringLiteral("alsa:0:0")) {
    auto& d = hw.add(1, uid);
    d.transport = code(transport);
    hw.defaultDevice = 1;
    return hw;
}

std::vector<float> pull(test::PulledStream& stream, int frames) {
    std::vector<float> out(std::size_t(frames) * 2, 1.0f);
    stream.render(out.data(), 2, std::uint32_t(frames));
    return out;
}

float peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i)
        p = std::max(p, std::abs(v[i]));
    return p;
}

}  // namespace

TEST(LaunchSequence, FullIntroRule) {
    const QDateTime last = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* name;
        bool stored;
        QString storedVersion;
        qint64 secondsLater;
        QString version;
        bool full;
    };
    const Case cases[] = {
        {"first start", false, {}, 0, QStringLiteral("2.30.0"), true},
        {"7 h 59 min later", true, QStringLiteral("2.30.0"), 8 * 3600 - 60, QStringLiteral("2.30.0"), false},
        {"8 h exactly", true, QStringLiteral("2.30.0"), 8 * 3600, QStringLiteral("2.30.0"), true},
        {"after an update", true, QStringLiteral("2.29.0"), 60, QStringLiteral("2.30.0"), true},
        {"clock set back", true, QStringLiteral("2.30.0"), -60, QStringLiteral("2.30.0"), true},
    };
    for (const Case& c : cases) {
        IntroSettings s;
        if (c.stored) {
            s.defaults.setValue(QStringLiteral("introLastFull"), last);
            s.defaults.setValue(QStringLiteral("introLastFullVersion"), c.storedVersion);
        }
        EXPECT_EQ(LaunchSequence::shouldPlayFullIntro(s.defaults, last.addSecs(c.secondsLater), c.version), c.full)
            << c.name;
    }

    // A stored text is not a date, and a date without its version is no record.
    IntroSettings s;
    s.defaults.setValue(QStringLiteral("introLastFull"), QStringLiteral("2025-03-01T12:00:00Z"));
    s.defaults.setValue(QStringLiteral("introLastFullVersion"), QStringLiteral("2.30.0"));
    EXPECT_TRUE(LaunchSequence::shouldPlayFullIntro(s.defaults, last.addSecs(60), QStringLiteral("2.30.0")));
    s.defaults.setValue(QStringLiteral("introLastFull"), last);
    s.defaults.remove(QStringLiteral("introLastFullVersion"));
    EXPECT_TRUE(LaunchSequence::shouldPlayFullIntro(s.defaults, last.addSecs(60), QStringLiteral("2.30.0")));
}

TEST(LaunchSequence, RecordSurvivesAReadAndStaysUnwrittenInAutomatedRuns) {
    IntroSettings s;
    const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    // The test program is an automated run: nothing is recorded.
    ASSERT_TRUE(IntroSound::isAutomatedRun());
    LaunchSequence::recordFullIntro(s.defaults, now, QStringLiteral("2.30.0"));
    EXPECT_FALSE(s.defaults.contains(QStringLiteral("introLastFull")));
    EXPECT_FALSE(s.defaults.contains(QStringLiteral("introLastFullVersion")));

    // What the overlay stores reads back as a record after a restart.
    s.defaults.setValue(QStringLiteral("introLastFull"), now);
    s.defaults.setValue(QStringLiteral("introLastFullVersion"), QStringLiteral("2.30.0"));
    s.defaults.sync();
    QSettings reread(s.dir.filePath(QStringLiteral("intro.ini")), QSettings::IniFormat);
    EXPECT_FALSE(LaunchSequence::shouldPlayFullIntro(reread, now.addSecs(3600), QStringLiteral("2.30.0")));
}

TEST(IntroSound, EnabledUnlessSwitchedOffOrAutomated) {
    IntroSettings s;
    EXPECT_TRUE(IntroSound::isEnabled(s.defaults, false));
    EXPECT_FALSE(IntroSound::isEnabled(s.defaults, true));
    s.defaults.setValue(QStringLiteral("introSound"), false);
    s.defaults.sync();
    EXPECT_FALSE(IntroSound::isEnabled(s.defaults, false));
    QSettings reread(s.dir.filePath(QStringLiteral("intro.ini")), QSettings::IniFormat);
    EXPECT_FALSE(IntroSound::isEnabled(reread, false));
    s.defaults.setValue(QStringLiteral("introSound"), true);
    EXPECT_TRUE(IntroSound::isEnabled(s.defaults, false));

    // Inside the tests the real entry stays silent: no device is ever opened.
    EXPECT_FALSE(IntroSound::isEnabled());
}

TEST(IntroSound, DelayFollowsTheDeviceLatency) {
    EXPECT_NEAR(IntroSound::delayFor(0.25), 0.22, 1e-9);
    EXPECT_DOUBLE_EQ(IntroSound::delayFor(0.5), 0.3);
    EXPECT_DOUBLE_EQ(IntroSound::delayFor(0.02), 0.0);
    EXPECT_DOUBLE_EQ(IntroSound::delayFor(std::nullopt), 0.0);
    EXPECT_DOUBLE_EQ(IntroSound::delayFor(std::nan("")), 0.0);
    EXPECT_DOUBLE_EQ(IntroSound::delayFor(INFINITY), 0.0);

    SpeakerHardware hw;
    auto& d = speaker(hw, "blue").devices.back();
    d.latency = 12000;  // 0.25 s at 48 kHz
    d.buffer = 0;
    auto sound = IntroSound::init(hw);
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(sound->delay(), 0.22, 1e-9);
}

TEST(IntroSound, PlaysOnlyOnTheSystemOutputsItMaySoundOn) {
    struct Case {
        const char* transport;
        QString uid;
        bool sounds;
    };
    const Case cases[] = {
        {"bltn", QStringLiteral("alsa:0:0"), true},      {"blue", QStringLiteral("alsa:bt"), true},
        {"hdmi", QStringLiteral("alsa:1:3"), true},      {"airp", QStringLiteral("air"), true},
        {"usb ", QStringLiteral("alsa:2:0"), false},     {"thun", QStringLiteral("tb"), false},
        {"virt", QStringLiteral("jack:system"), false},  {"????", QStringLiteral("x"), false},
        // The desktop's sound server is where the desktop's own sounds play.
        {"virt", QStringLiteral("alsa:default"), true},  {"virt", QStringLiteral("alsa:pipewire"), true},
        {"bltn", QString(), false},  // no UID
    };
    for (const Case& c : cases) {
        SpeakerHardware hw;
        speaker(hw, c.transport, c.uid);
        if (c.uid.isEmpty())
            hw.devices.back().uid = std::nullopt;
        EXPECT_EQ(IntroSound::init(hw) != nullptr, c.sounds) << c.transport << " " << qPrintable(c.uid);
    }

    // No system output, or a device that cannot be opened: silence, and the launch goes on.
    SpeakerHardware none;
    EXPECT_EQ(IntroSound::init(none), nullptr);
    test::FakeAudioHardware refusing;
    refusing.add(1, QStringLiteral("alsa:0:0")).transport = AudioHardware::transportCode("bltn");
    refusing.defaultDevice = 1;
    EXPECT_EQ(IntroSound::init(refusing), nullptr);
}

TEST(IntroSound, StartsAfterItsLeadQuietlyAndFadesOut) {
    SpeakerHardware hw;
    speaker(hw, "bltn");
    auto sound = IntroSound::init(hw);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(hw.last, nullptr);
    EXPECT_EQ(hw.requested.channels, 2);
    EXPECT_FALSE(sound->isPlaying());
    sound->fadeOut(0.1);  // nothing to fade yet
    // Before the start the device hears silence.
    EXPECT_EQ(peak(pull(*hw.last, 256)), 0.0f);

    ASSERT_TRUE(sound->start(0.08));
    EXPECT_TRUE(sound->isPlaying());
    const auto lead = pull(*hw.last, 3840);  // 0.08 s at 48 kHz
    EXPECT_EQ(peak(lead), 0.0f);
    const auto heard = pull(*hw.last, 24000);
    EXPECT_GT(peak(heard), 0.05f);
    // Quiet: the sound's peak times the intro volume.
    EXPECT_LE(peak(heard), IntroSound::volume * 0.9f + 1e-6f);

    sound->fadeOut(0.1);
    const auto fading = pull(*hw.last, 4800 + 480);
    EXPECT_EQ(peak(fading, 2 * 4800 + 2), 0.0f);
    EXPECT_FALSE(sound->isPlaying());
}

TEST(IntroSound, TheSoundIsShortSoftAndTheSameEveryTime) {
    const auto a = IntroSound::render(48000);
    const auto b = IntroSound::render(48000);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), std::size_t(IntroSound::length * 48000) * 2);
    EXPECT_NEAR(peak(a), 0.9f, 1e-4f);
    // It starts from silence and ends without a click.
    EXPECT_LT(std::abs(a[0]), 1e-3f);
    EXPECT_LT(peak(a, a.size() - 200), 1e-3f);
    EXPECT_EQ(IntroSound::render(44100).size(), std::size_t(IntroSound::length * 44100) * 2);
}
