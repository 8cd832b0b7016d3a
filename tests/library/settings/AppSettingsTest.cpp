#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "library/settings/AppSettings.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// Tests run with the German interface, HOME in a fresh temporary folder.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults().clear();
        QDir(test::tempRoot() + QStringLiteral("/Music")).removeRecursively();
    }
    void TearDown() override { defaults().clear(); }

    static QSettings& defaults() {
        static QSettings s(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
        return s;
    }
    // What a later start reads: the settings as written to disk.
    static QVariant onDisk(const QString& key) {
        defaults().sync();
        QSettings fresh(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
        return fresh.value(key);
    }
};

TEST_F(AppSettingsTest, FirstStartHasTheDefaultsAndLeavesTheMusicFolderToTheFirstImport) {
    const QString music = test::tempRoot() + QStringLiteral("/Music/Marovelle");
    ASSERT_FALSE(QDir(music).exists());
    AppSettings s;
    EXPECT_EQ(s.destination(), QUrl::fromLocalFile(music));
    EXPECT_FALSE(QDir(music).exists());
    EXPECT_EQ(s.format(), AudioFormat::mp3);
    EXPECT_EQ(s.quality(), AudioQuality::k320);
    EXPECT_EQ(s.filenameStyle(), FilenameStyle::title);
    EXPECT_FALSE(s.numberPlaylistTracks());
    EXPECT_TRUE(s.embedThumbnail());
    EXPECT_TRUE(s.squareCover());
    EXPECT_EQ(s.maxConcurrent(), 3);
    EXPECT_FALSE(s.skipKnown());
    EXPECT_TRUE(s.notifyWhenDone());
    EXPECT_TRUE(s.soundWhenDone());
    EXPECT_FALSE(s.didFinishSetup());
    EXPECT_TRUE(s.trimSilence());
    EXPECT_EQ(s.silenceThreshold(), -45.0);
    EXPECT_TRUE(s.normalizeLoudness());
    EXPECT_EQ(s.targetLoudness(), -11.0);
    EXPECT_FALSE(s.useLimiter());
    EXPECT_TRUE(s.resample44k());
    EXPECT_TRUE(s.analyzeBPM());
    EXPECT_TRUE(s.showIntro());
    EXPECT_TRUE(s.introSound());
    EXPECT_EQ(s.appearance(), Appearance::dark);
    EXPECT_EQ(s.playerVolume(), 0.85);
    EXPECT_EQ(s.truePeakCeiling(), -1.0);
    // Reading writes nothing.
    defaults().sync();
    EXPECT_TRUE(QSettings(QStringLiteral("Marovelle"), QStringLiteral("Marovelle")).allKeys().isEmpty());
}

// Every setting survives a restart under its key, as the type a later start accepts.
TEST_F(AppSettingsTest, EverySettingIsWrittenAtOnceAndReadBackByTheNextStart) {
    const QString folder = test::tempRoot() + QStringLiteral("/Elsewhere/Sets");
    {
        AppSettings s;
        s.setDestination(QUrl::fromLocalFile(folder));
        s.setFormat(AudioFormat::flac);
        s.setQuality(AudioQuality::best);
        s.setFilenameStyle(FilenameStyle::artistTitle);
        s.setNumberPlaylistTracks(true);
        s.setEmbedThumbnail(false);
        s.setSquareCover(false);
        s.setMaxConcurrent(0);
        s.setSkipKnown(true);
        s.setNotifyWhenDone(false);
        s.setSoundWhenDone(false);
        s.setDidFinishSetup(true);
        s.setTrimSilence(false);
        s.setSilenceThreshold(3.5);
        s.setNormalizeLoudness(false);
        s.setTargetLoudness(-9.25);
        s.setUseLimiter(true);
        s.setResample44k(false);
        s.setAnalyzeBPM(false);
        s.setShowIntro(false);
        s.setIntroSound(false);
        s.setAppearance(Appearance::light);
        s.setPlayerVolume(2.0);
    }
    EXPECT_EQ(onDisk(QStringLiteral("destinationPath")).toString(), folder);
    EXPECT_EQ(onDisk(QStringLiteral("audioFormat")).toString(), u"flac");
    EXPECT_EQ(onDisk(QStringLiteral("audioQuality")).toString(), u"0");
    EXPECT_EQ(onDisk(QStringLiteral("appearance")).toString(), u"light");

    AppSettings s;
    EXPECT_EQ(s.destinationPath(), folder);
    EXPECT_EQ(s.format(), AudioFormat::flac);
    EXPECT_EQ(s.quality(), AudioQuality::best);
    EXPECT_EQ(s.filenameStyle(), FilenameStyle::artistTitle);
    EXPECT_TRUE(s.numberPlaylistTracks());
    EXPECT_FALSE(s.embedThumbnail());
    EXPECT_FALSE(s.squareCover());
    EXPECT_EQ(s.maxConcurrent(), 0);  // not bounded here
    EXPECT_TRUE(s.skipKnown());
    EXPECT_FALSE(s.notifyWhenDone());
    EXPECT_FALSE(s.soundWhenDone());
    EXPECT_TRUE(s.didFinishSetup());
    EXPECT_FALSE(s.trimSilence());
    EXPECT_EQ(s.silenceThreshold(), 3.5);
    EXPECT_FALSE(s.normalizeLoudness());
    EXPECT_EQ(s.targetLoudness(), -9.25);
    EXPECT_TRUE(s.useLimiter());
    EXPECT_FALSE(s.resample44k());
    EXPECT_FALSE(s.analyzeBPM());
    EXPECT_FALSE(s.showIntro());
    EXPECT_FALSE(s.introSound());
    EXPECT_EQ(s.appearance(), Appearance::light);
    EXPECT_EQ(s.playerVolume(), 2.0);
    EXPECT_EQ(AppSettings::storedDestination(), folder);
}

TEST_F(AppSettingsTest, UnusableStoredValuesReadAsDefaultsAndStayStored) {
    struct Case {
        const char* key;
        QVariant stored;
        std::function<bool(const AppSettings&)> readsAsDefault;
    };
    const std::vector<Case> cases{
        {"audioQuality", QStringLiteral("320k"), [](const AppSettings& s) { return s.quality() == AudioQuality::k320; }},
        {"audioFormat", QStringLiteral("MP3x"), [](const AppSettings& s) { return s.format() == AudioFormat::mp3; }},
        {"filenameStyle", QStringLiteral("ArtistTitle"),
         [](const AppSettings& s) { return s.filenameStyle() == FilenameStyle::title; }},
        {"appearance", QStringLiteral("System"), [](const AppSettings& s) { return s.appearance() == Appearance::dark; }},
        {"maxConcurrent", QStringLiteral("drei"), [](const AppSettings& s) { return s.maxConcurrent() == 3; }},
        {"maxConcurrent", 2.5, [](const AppSettings& s) { return s.maxConcurrent() == 3; }},
        {"playerVolume", QStringLiteral("laut"), [](const AppSettings& s) { return s.playerVolume() == 0.85; }},
        {"introSound", QStringLiteral("yes"), [](const AppSettings& s) { return s.introSound(); }},
        {"skipKnown", 1, [](const AppSettings& s) { return !s.skipKnown(); }},
        {"destinationPath", QString(),
         [](const AppSettings& s) { return s.destinationPath() == AppSettings::defaultDestination(); }},
    };
    for (const Case& c : cases) {
        defaults().clear();
        defaults().setValue(QLatin1StringView(c.key), c.stored);
        defaults().sync();
        const AppSettings s;
        EXPECT_TRUE(c.readsAsDefault(s)) << c.key << " = " << c.stored.toString().toStdString();
        EXPECT_EQ(onDisk(QLatin1StringView(c.key)).toString(), c.stored.toString()) << c.key;
    }
}

TEST_F(AppSettingsTest, StoredRawValuesAndNumbersAreTakenAsTheyStand) {
    defaults().setValue(QStringLiteral("audioQuality"), QStringLiteral("0"));
    defaults().setValue(QStringLiteral("appearance"), QStringLiteral("system"));
    defaults().setValue(QStringLiteral("maxConcurrent"), 50);
    defaults().setValue(QStringLiteral("silenceThreshold"), 6);
    defaults().sync();
    const AppSettings s;
    EXPECT_EQ(s.quality(), AudioQuality::best);
    EXPECT_EQ(s.appearance(), Appearance::system);
    EXPECT_EQ(s.maxConcurrent(), 50);
    EXPECT_EQ(s.silenceThreshold(), 6.0);
}

TEST_F(AppSettingsTest, SettingAnUnchangedValueStillNotifiesAndWrites) {
    AppSettings s;
    int target = 0, summary = 0;
    QObject::connect(&s, &AppSettings::targetLoudnessChanged, [&] { ++target; });
    QObject::connect(&s, &AppSettings::processingSummaryChanged, [&] { ++summary; });
    ASSERT_EQ(s.targetLoudness(), -11.0);
    s.setTargetLoudness(-11.0);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(summary, 1);
    EXPECT_EQ(onDisk(QStringLiteral("targetLoudness")).toDouble(), -11.0);
}

TEST_F(AppSettingsTest, ViewsSetEnumerationsByRawValueOnly) {
    AppSettings s;
    int changed = 0;
    QObject::connect(&s, &AppSettings::appearanceChanged, [&] { ++changed; });
    EXPECT_TRUE(s.setProperty("appearance", QStringLiteral("light")));
    EXPECT_EQ(s.appearance(), Appearance::light);
    s.setProperty("appearance", QStringLiteral("Light"));
    EXPECT_EQ(s.appearance(), Appearance::light);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(s.property("format").toString(), u"mp3");
}

TEST_F(AppSettingsTest, ProcessingSummaryAndOptions) {
    AppSettings s;
    EXPECT_EQ(s.processingSummary(), QStringLiteral("DJ \u00B7 ohne Stille \u00B7 BPM"));
    s.setTargetLoudness(-9);
    s.setTrimSilence(false);
    EXPECT_EQ(s.processingSummary(), QStringLiteral("\u22129 LUFS \u00B7 BPM"));
    s.setNormalizeLoudness(false);
    s.setAnalyzeBPM(false);
    EXPECT_EQ(s.processingSummary(), u"Original");
    EXPECT_FALSE(s.wantsAnalysis());
    s.setTrimSilence(true);
    EXPECT_TRUE(s.wantsAnalysis());

    s.setFormat(AudioFormat::opus);
    s.setQuality(AudioQuality::k192);
    s.setUseLimiter(true);
    const ProcessingOptions o = s.processingOptions();
    EXPECT_EQ(o, (ProcessingOptions{.trimSilence = true, .silenceThreshold = -45.0, .normalizeLoudness = false,
                                    .targetLoudness = -9.0, .truePeakCeiling = -1.0, .useLimiter = true,
                                    .resample44k = true, .squareCover = true, .embedThumbnail = true,
                                    .analyzeBPM = false, .format = AudioFormat::opus,
                                    .quality = AudioQuality::k192}));
}

TEST_F(AppSettingsTest, EnsureDestinationFolderCreatesParentsAndIgnoresFailures) {
    AppSettings s;
    const QString deep = test::tempRoot() + QStringLiteral("/a/b/c");
    s.setDestination(QUrl::fromLocalFile(deep));
    s.ensureDestinationFolder();
    EXPECT_TRUE(QDir(deep).exists());

    QFile blocker(test::tempRoot() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    s.setDestination(QUrl::fromLocalFile(blocker.fileName() + QStringLiteral("/inside")));
    s.ensureDestinationFolder();  // must not throw or crash
    EXPECT_FALSE(QDir(blocker.fileName() + QStringLiteral("/inside")).exists());
}

TEST(AppSettingsFolders, DataFolderRule) {
    const QString home = QStringLiteral("/home/dj");
    EXPECT_EQ(AppSettings::dataFolderFor(QStringLiteral("/srv/mv"), QStringLiteral("/x"), home, QStringLiteral("/w")),
              u"/srv/mv");
    EXPECT_EQ(AppSettings::dataFolderFor(QStringLiteral("rel/data"), QString(), home, QStringLiteral("/w")),
              u"/w/rel/data");
    // Empty counts as unset.
    EXPECT_EQ(AppSettings::dataFolderFor(QString(), QStringLiteral("/xdg"), home, QStringLiteral("/w")),
              u"/xdg/Marovelle");
    EXPECT_EQ(AppSettings::dataFolderFor(QString(), QString(), home, QStringLiteral("/w")),
              u"/home/dj/.local/share/Marovelle");
    EXPECT_EQ(AppSettings::dataFolderFor(QString(), QStringLiteral("relative"), home, QStringLiteral("/w")),
              u"/home/dj/.local/share/Marovelle");
}

TEST(AppSettingsFolders, DataFolderIsTheVariableEvenWhenItCannotBeCreated) {
    // The test main points the variable at a temporary folder.
    EXPECT_EQ(AppSettings::dataFolder(), qEnvironmentVariable("MAROVELLE_DATA_DIR"));
    EXPECT_TRUE(QDir(AppSettings::dataFolder()).exists());

    QFile blocker(test::tempRoot() + QStringLiteral("/plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = blocker.fileName() + QStringLiteral("/data");
    EXPECT_EQ(AppSettings::dataFolderFor(impossible, QString(), QStringLiteral("/h"), QStringLiteral("/w")), impossible);
}

TEST(AppSettingsFolders, DefaultDestinationFollowsTheUsersMusicDirectory) {
    EXPECT_EQ(AppSettings::defaultDestination(), test::tempRoot() + QStringLiteral("/Music/Marovelle"));

    QFile userDirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_MUSIC_DIR=\"$HOME/Eigene Musik\"\n");
    userDirs.close();
    EXPECT_EQ(AppSettings::defaultDestination(), test::tempRoot() + QStringLiteral("/Eigene Musik/Marovelle"));
    userDirs.remove();
}

TEST(AppVersion, IdentifierDecidesAndTextsAreTrimmed) {
    const QVariantMap ours{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("  app.marovelle.desktop\n")},
                           {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(" 2.31.0 ")},
                           {QStringLiteral("CFBundleVersion"), QStringLiteral("412")}};
    EXPECT_EQ(appVersionAndBuild(ours, QStringLiteral("2.30.0")), (AppVersion{u"2.31.0"_qs, u"412"_qs}));

    QVariantMap other = ours;
    other[QStringLiteral("CFBundleIdentifier")] = QStringLiteral("com.example.app");
    EXPECT_EQ(appVersionAndBuild(other, QStringLiteral("2.30.0")), (AppVersion{u"2.30.0"_qs, std::nullopt}));

    QVariantMap noVersion = ours;
    noVersion[QStringLiteral("CFBundleShortVersionString")] = 231;  // not a text
    noVersion[QStringLiteral("CFBundleVersion")] = QStringLiteral("   ");
    EXPECT_EQ(appVersionAndBuild(noVersion, QStringLiteral("2.30.0")), (AppVersion{u"2.30.0"_qs, std::nullopt}));
    EXPECT_EQ(appVersionAndBuild({}, QStringLiteral("2.30.0")), (AppVersion{u"2.30.0"_qs, std::nullopt}));
}

TEST(AppVersion, Label) {
    EXPECT_EQ(appVersionLabel(QStringLiteral("2.30.0"), QStringLiteral("412")), QStringLiteral("v2.30.0 \u00B7 Build 412"));
    EXPECT_EQ(appVersionLabel(QStringLiteral("2.30.0"), QStringLiteral("2.30.0")), u"v2.30.0");
    EXPECT_EQ(appVersionLabel(QStringLiteral("2.30.0"), std::nullopt), u"v2.30.0");
}

}  // namespace
}  // namespace marovelle
