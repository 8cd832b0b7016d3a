#include "library/settings/AppSettings.h"
#include "library/settings/StoredValue.h"

#include <QDir>
#include <QMetaType>
#include <QStandardPaths>

#include <cmath>

#include "text/TextLookup.h"
#include "library/model/Formatting.h"
#include "library/model/LoudnessPreset.h"

namespace marovelle {

QPointer<AppSettings> AppSettings::s_current;

namespace {

using stored::integer;

// Only a stored text counts; anything else reads as empty.
QString readString(const QVariant& v) {
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

}  // namespace

AppSettings::AppSettings(QObject* parent) : QObject(parent), m_defaults(stored::userDefaults()) {
    m_truePeakCeiling = -1.0;

    const QString destination = readString(m_defaults.value(QStringLiteral("destinationPath")));
    m_destination = QUrl::fromLocalFile(destination.isEmpty() ? defaultDestination() : destination);

    m_format = AudioFormat::fromRaw(readString(m_defaults.value(QStringLiteral("audioFormat")))).value_or(AudioFormat::mp3);
    m_quality =
        AudioQuality::fromRaw(readString(m_defaults.value(QStringLiteral("audioQuality")))).value_or(AudioQuality::k320);
    m_filenameStyle = readString(m_defaults.value(QStringLiteral("filenameStyle"))) == QLatin1StringView("artistTitle")
                          ? FilenameStyle::artistTitle
                          : FilenameStyle::title;

    const auto boolean = [this](const char* key, bool fallback) {
        return stored::boolean(m_defaults.value(QLatin1StringView(key))).value_or(fallback);
    };
    const auto number = [this](const char* key, double fallback) {
        return stored::number(m_defaults.value(QLatin1StringView(key))).value_or(fallback);
    };
    m_numberPlaylistTracks = boolean("numberPlaylistTracks", false);
    m_embedThumbnail = boolean("embedThumbnail", true);
    m_squareCover = boolean("squareCover", true);
    m_maxConcurrent = integer(m_defaults.value(QStringLiteral("maxConcurrent"))).value_or(3);
    m_skipKnown = boolean("skipKnown", false);
    m_notifyWhenDone = boolean("notifyWhenDone", true);
    m_soundWhenDone = boolean("soundWhenDone", true);
    m_didFinishSetup = boolean("didFinishSetup", false);
    m_trimSilence = boolean("trimSilence", true);
    m_silenceThreshold = number("silenceThreshold", -45.0);
    m_normalizeLoudness = boolean("normalizeLoudness", true);
    m_targetLoudness = number("targetLoudness", -11.0);
    m_useLimiter = boolean("useLimiter", false);
    m_resample44k = boolean("resample44k", true);
    m_analyzeBPM = boolean("analyzeBPM", true);
    m_showIntro = boolean("showIntro", true);
    m_introSound = boolean("introSound", true);

    const QString appearance = readString(m_defaults.value(QStringLiteral("appearance")));
    m_appearance = appearance == QLatin1StringView("system")  ? Appearance::system
                   : appearance == QLatin1StringView("light") ? Appearance::light
                                                              : Appearance::dark;

    m_playerVolume = number("playerVolume", 0.85);
}

AppSettings::~AppSettings() = default;

void AppSettings::store(const QString& key, const QVariant& value) {
    m_defaults.setValue(key, value);
}

void AppSettings::setDestination(const QUrl& folder) {
    m_destination = folder;
    emit destinationChanged();
    store(QStringLiteral("destinationPath"), folder.toLocalFile());
}

void AppSettings::setFormat(AudioFormat value) {
    m_format = value;
    emit formatChanged();
    store(QStringLiteral("audioFormat"), value.rawValue());
}

void AppSettings::setQuality(AudioQuality value) {
    m_quality = value;
    emit qualityChanged();
    store(QStringLiteral("audioQuality"), value.rawValue());
}

void AppSettings::setFilenameStyle(FilenameStyle value) {
    m_filenameStyle = value;
    emit filenameStyleChanged();
    store(QStringLiteral("filenameStyle"), value.rawValue());
}

void AppSettings::setAppearance(Appearance value) {
    m_appearance = value;
    emit appearanceChanged();
    store(QStringLiteral("appearance"), value.rawValue());
}

void AppSettings::setFormatRaw(const QString& raw) {
    if (const auto v = AudioFormat::fromRaw(raw))
        setFormat(*v);
}

void AppSettings::setQualityRaw(const QString& raw) {
    if (const auto v = AudioQuality::fromRaw(raw))
        setQuality(*v);
}

void AppSettings::setFilenameStyleRaw(const QString& raw) {
    if (const auto v = FilenameStyle::fromRaw(raw))
        setFilenameStyle(*v);
}

void AppSettings::setAppearanceRaw(const QString& raw) {
    if (const auto v = Appearance::fromRaw(raw))
        setAppearance(*v);
}

void AppSettings::setMaxConcurrent(qint64 value) {
    m_maxConcurrent = value;
    emit maxConcurrentChanged();
    store(QStringLiteral("maxConcurrent"), value);
}

#define MAROVELLE_PLAIN_SETTER(Setter, member, signal, key) \
    void AppSettings::Setter(decltype(member) value) {      \
        member = value;                                     \
        emit signal();                                      \
        store(QStringLiteral(key), value);                  \
    }

MAROVELLE_PLAIN_SETTER(setNumberPlaylistTracks, m_numberPlaylistTracks, numberPlaylistTracksChanged, "numberPlaylistTracks")
MAROVELLE_PLAIN_SETTER(setEmbedThumbnail, m_embedThumbnail, embedThumbnailChanged, "embedThumbnail")
MAROVELLE_PLAIN_SETTER(setSquareCover, m_squareCover, squareCoverChanged, "squareCover")
MAROVELLE_PLAIN_SETTER(setSkipKnown, m_skipKnown, skipKnownChanged, "skipKnown")
MAROVELLE_PLAIN_SETTER(setNotifyWhenDone, m_notifyWhenDone, notifyWhenDoneChanged, "notifyWhenDone")
MAROVELLE_PLAIN_SETTER(setSoundWhenDone, m_soundWhenDone, soundWhenDoneChanged, "soundWhenDone")
MAROVELLE_PLAIN_SETTER(setDidFinishSetup, m_didFinishSetup, didFinishSetupChanged, "didFinishSetup")
MAROVELLE_PLAIN_SETTER(setSilenceThreshold, m_silenceThreshold, silenceThresholdChanged, "silenceThreshold")
MAROVELLE_PLAIN_SETTER(setUseLimiter, m_useLimiter, useLimiterChanged, "useLimiter")
MAROVELLE_PLAIN_SETTER(setResample44k, m_resample44k, resample44kChanged, "resample44k")
MAROVELLE_PLAIN_SETTER(setShowIntro, m_showIntro, showIntroChanged, "showIntro")
MAROVELLE_PLAIN_SETTER(setIntroSound, m_introSound, introSoundChanged, "introSound")
MAROVELLE_PLAIN_SETTER(setPlayerVolume, m_playerVolume, playerVolumeChanged, "playerVolume")

#undef MAROVELLE_PLAIN_SETTER

// The settings the summary is made of also announce the summary.
#define MAROVELLE_SUMMARY_SETTER(Setter, member, signal, key) \
    void AppSettings::Setter(decltype(member) value) {        \
        member = value;                                       \
        emit signal();                                        \
        emit processingSummaryChanged();                      \
        store(QStringLiteral(key), value);                    \
    }

MAROVELLE_SUMMARY_SETTER(setTrimSilence, m_trimSilence, trimSilenceChanged, "trimSilence")
MAROVELLE_SUMMARY_SETTER(setNormalizeLoudness, m_normalizeLoudness, normalizeLoudnessChanged, "normalizeLoudness")
MAROVELLE_SUMMARY_SETTER(setTargetLoudness, m_targetLoudness, targetLoudnessChanged, "targetLoudness")
MAROVELLE_SUMMARY_SETTER(setAnalyzeBPM, m_analyzeBPM, analyzeBPMChanged, "analyzeBPM")

#undef MAROVELLE_SUMMARY_SETTER

void AppSettings::ensureDestinationFolder() const {
    const QString path = m_destination.toLocalFile();
    if (!path.isEmpty())
        QDir().mkpath(path);
}

ProcessingOptions AppSettings::processingOptions() const {
    return {
        .trimSilence = m_trimSilence,
        .silenceThreshold = m_silenceThreshold,
        .normalizeLoudness = m_normalizeLoudness,
        .targetLoudness = m_targetLoudness,
        .truePeakCeiling = -1.0,
        .useLimiter = m_useLimiter,
        .resample44k = m_resample44k,
        .squareCover = m_squareCover,
        .embedThumbnail = m_embedThumbnail,
        .analyzeBPM = m_analyzeBPM,
        .format = m_format,
        .quality = m_quality,
    };
}

bool AppSettings::wantsAnalysis() const {
    return m_trimSilence || m_normalizeLoudness || m_analyzeBPM;
}

QString AppSettings::processingSummary() const {
    QStringList parts;
    if (m_normalizeLoudness) {
        if (const auto preset = LoudnessPreset::matching(m_targetLoudness))
            parts << preset->label;
        else
            parts << formatLocalizedNumber(0, m_targetLoudness) + QStringLiteral(" LUFS");
    }
    if (m_trimSilence)
        parts << localizedText(QStringLiteral("ohne Stille"));
    if (m_analyzeBPM)
        parts << QStringLiteral("BPM");
    return parts.isEmpty() ? QStringLiteral("Original") : parts.join(QStringLiteral(" \u00B7 "));
}

AppSettings* AppSettings::current() {
    return s_current.data();
}

void AppSettings::setCurrent(AppSettings* settings) {
    s_current = settings;
}

QString AppSettings::dataFolderFor(const QString& dataDirVariable, const QString& xdgDataHome, const QString& home,
                                   const QString& workingDirectory) {
    if (!dataDirVariable.isEmpty())
        return QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(dataDirVariable));
    // The XDG rule: a relative XDG_DATA_HOME is ignored.
    const QString base = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                             ? xdgDataHome
                             : QDir(home).filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("Marovelle")));
}

QString AppSettings::dataFolder() {
    static const QString folder = [] {
        const QString path = dataFolderFor(qEnvironmentVariable("MAROVELLE_DATA_DIR"),
                                           qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath(), QDir::currentPath());
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QString AppSettings::defaultDestination() {
    // The user's XDG music directory (user-dirs.dirs), else ~/Music.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QDir::cleanPath(QDir(music.isEmpty() ? QDir::homePath() + QStringLiteral("/Music") : music)
                               .filePath(QStringLiteral("Marovelle")));
}

QString AppSettings::storedDestination() {
    const QSettings defaults = stored::userDefaults();
    const QString stored = readString(defaults.value(QStringLiteral("destinationPath")));
    return stored.isEmpty() ? defaultDestination() : stored;
}

std::optional<QString> infoString(const QString& key, const QVariantMap& info) {
    const QVariant v = info.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

AppVersion appVersionAndBuild(const QVariantMap& info, const QString& fallback) {
    const auto identifier = infoString(QStringLiteral("CFBundleIdentifier"), info);
    if (!identifier || !identifier->startsWith(QLatin1StringView("app.marovelle.")))
        return {fallback, std::nullopt};
    return {infoString(QStringLiteral("CFBundleShortVersionString"), info).value_or(fallback),
            infoString(QStringLiteral("CFBundleVersion"), info)};
}

QString appVersionLabel(const QString& version, const std::optional<QString>& build) {
    QString label = u'v' + version;
    if (build && *build != version)
        label += QStringLiteral(" \u00B7 Build ") + *build;
    return label;
}

}  // namespace marovelle
