#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

#include "library/model/Appearance.h"
#include "library/model/AudioFormat.h"
#include "library/model/AudioQuality.h"
#include "library/model/FilenameStyle.h"
#include "library/settings/ProcessingOptions.h"

namespace marovelle {

// The persisted settings of the application. Every setter writes its key at once, also
// when the value is unchanged, and notifies. A stored value of the wrong type, or one that
// is no known raw value, reads as the default and stays stored until the setting is next
// set. Nothing is bounded here: consumers clamp what they need. Main thread only.
//
// The enumerations are properties by their raw values, so views can bind to them.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_PROPERTY(QString format READ formatRaw WRITE setFormatRaw NOTIFY formatChanged)
    Q_PROPERTY(QString quality READ qualityRaw WRITE setQualityRaw NOTIFY qualityChanged)
    Q_PROPERTY(QString filenameStyle READ filenameStyleRaw WRITE setFilenameStyleRaw NOTIFY filenameStyleChanged)
    Q_PROPERTY(bool numberPlaylistTracks READ numberPlaylistTracks WRITE setNumberPlaylistTracks NOTIFY numberPlaylistTracksChanged)
    Q_PROPERTY(bool embedThumbnail READ embedThumbnail WRITE setEmbedThumbnail NOTIFY embedThumbnailChanged)
    Q_PROPERTY(bool squareCover READ squareCover WRITE setSquareCover NOTIFY squareCoverChanged)
    Q_PROPERTY(qint64 maxConcurrent READ maxConcurrent WRITE setMaxConcurrent NOTIFY maxConcurrentChanged)
    Q_PROPERTY(bool skipKnown READ skipKnown WRITE setSkipKnown NOTIFY skipKnownChanged)
    Q_PROPERTY(bool notifyWhenDone READ notifyWhenDone WRITE setNotifyWhenDone NOTIFY notifyWhenDoneChanged)
    Q_PROPERTY(bool soundWhenDone READ soundWhenDone WRITE setSoundWhenDone NOTIFY soundWhenDoneChanged)
    Q_PROPERTY(bool didFinishSetup READ didFinishSetup WRITE setDidFinishSetup NOTIFY didFinishSetupChanged)
    Q_PROPERTY(bool trimSilence READ trimSilence WRITE setTrimSilence NOTIFY trimSilenceChanged)
    Q_PROPERTY(double silenceThreshold READ silenceThreshold WRITE setSilenceThreshold NOTIFY silenceThresholdChanged)
    Q_PROPERTY(bool normalizeLoudness READ normalizeLoudness WRITE setNormalizeLoudness NOTIFY normalizeLoudnessChanged)
    Q_PROPERTY(double targetLoudness READ targetLoudness WRITE setTargetLoudness NOTIFY targetLoudnessChanged)
    Q_PROPERTY(bool useLimiter READ useLimiter WRITE setUseLimiter NOTIFY useLimiterChanged)
    Q_PROPERTY(bool resample44k READ resample44k WRITE setResample44k NOTIFY resample44kChanged)
    Q_PROPERTY(bool analyzeBPM READ analyzeBPM WRITE setAnalyzeBPM NOTIFY analyzeBPMChanged)
    Q_PROPERTY(bool showIntro READ showIntro WRITE setShowIntro NOTIFY showIntroChanged)
    Q_PROPERTY(bool introSound READ introSound WRITE setIntroSound NOTIFY introSoundChanged)
    Q_PROPERTY(QString appearance READ appearanceRaw WRITE setAppearanceRaw NOTIFY appearanceChanged)
    Q_PROPERTY(double playerVolume READ playerVolume WRITE setPlayerVolume NOTIFY playerVolumeChanged)
    Q_PROPERTY(double truePeakCeiling READ truePeakCeiling CONSTANT)
    Q_PROPERTY(QString processingSummary READ processingSummary NOTIFY processingSummaryChanged)

public:
    // Reads the stored settings and creates the music folder.
    explicit AppSettings(QObject* parent = nullptr);
    ~AppSettings() override;

    QUrl destination() const { return m_destination; }
    QString destinationPath() const { return m_destination.toLocalFile(); }
    AudioFormat format() const { return m_format; }
    AudioQuality quality() const { return m_quality; }
    FilenameStyle filenameStyle() const { return m_filenameStyle; }
    bool numberPlaylistTracks() const { return m_numberPlaylistTracks; }
    bool embedThumbnail() const { return m_embedThumbnail; }
    bool squareCover() const { return m_squareCover; }
    qint64 maxConcurrent() const { return m_maxConcurrent; }
    bool skipKnown() const { return m_skipKnown; }
    bool notifyWhenDone() const { return m_notifyWhenDone; }
    bool soundWhenDone() const { return m_soundWhenDone; }
    bool didFinishSetup() const { return m_didFinishSetup; }
    bool trimSilence() const { return m_trimSilence; }
    double silenceThreshold() const { return m_silenceThreshold; }
    bool normalizeLoudness() const { return m_normalizeLoudness; }
    double targetLoudness() const { return m_targetLoudness; }
    bool useLimiter() const { return m_useLimiter; }
    bool resample44k() const { return m_resample44k; }
    bool analyzeBPM() const { return m_analyzeBPM; }
    bool showIntro() const { return m_showIntro; }
    bool introSound() const { return m_introSound; }
    Appearance appearance() const { return m_appearance; }
    double playerVolume() const { return m_playerVolume; }
    double truePeakCeiling() const { return m_truePeakCeiling; }

    QString formatRaw() const { return m_format.rawValue(); }
    QString qualityRaw() const { return m_quality.rawValue(); }
    QString filenameStyleRaw() const { return m_filenameStyle.rawValue(); }
    QString appearanceRaw() const { return m_appearance.rawValue(); }

    void setDestination(const QUrl& folder);
    void setFormat(AudioFormat value);
    void setQuality(AudioQuality value);
    void setFilenameStyle(FilenameStyle value);
    void setNumberPlaylistTracks(bool value);
    void setEmbedThumbnail(bool value);
    void setSquareCover(bool value);
    void setMaxConcurrent(qint64 value);
    void setSkipKnown(bool value);
    void setNotifyWhenDone(bool value);
    void setSoundWhenDone(bool value);
    void setDidFinishSetup(bool value);
    void setTrimSilence(bool value);
    void setSilenceThreshold(double value);
    void setNormalizeLoudness(bool value);
    void setTargetLoudness(double value);
    void setUseLimiter(bool value);
    void setResample44k(bool value);
    void setAnalyzeBPM(bool value);
    void setShowIntro(bool value);
    void setIntroSound(bool value);
    void setAppearance(Appearance value);
    void setPlayerVolume(double value);

    // Views set the enumerations by raw value; a text that is no raw value changes nothing.
    void setFormatRaw(const QString& raw);
    void setQualityRaw(const QString& raw);
    void setFilenameStyleRaw(const QString& raw);
    void setAppearanceRaw(const QString& raw);

    // Creates the music folder with its parents; a failure is left to the first writer.
    // Called where something is about to be written there, never at start.
    Q_INVOKABLE void ensureDestinationFolder() const;
    ProcessingOptions processingOptions() const;
    // Whether an import measures anything at all.
    bool wantsAnalysis() const;
    // One line for the setup screen, e.g. "DJ · ohne Stille · BPM", or "Original".
    QString processingSummary() const;

    // The application's settings, for views that were handed none. Only the application
    // sets it, to the one object it owns; held weakly.
    static AppSettings* current();
    static void setCurrent(AppSettings* settings);

    // The folder of every file the application keeps, fixed at first use and created then.
    static QString dataFolder();
    // The rule behind `dataFolder`: "MAROVELLE_DATA_DIR" when not empty (relative to the
    // working folder), else "Marovelle" in the XDG data folder (an absolute
    // XDG_DATA_HOME, else ~/.local/share).
    static QString dataFolderFor(const QString& dataDirVariable, const QString& xdgDataHome, const QString& home,
                                 const QString& workingDirectory);
    // "Marovelle" in the user's music directory (XDG_MUSIC_DIR, else ~/Music); not created here.
    static QString defaultDestination();
    // The music folder as stored, for code that has no settings object.
    static QString storedDestination();

signals:
    void destinationChanged();
    void formatChanged();
    void qualityChanged();
    void filenameStyleChanged();
    void numberPlaylistTracksChanged();
    void embedThumbnailChanged();
    void squareCoverChanged();
    void maxConcurrentChanged();
    void skipKnownChanged();
    void notifyWhenDoneChanged();
    void soundWhenDoneChanged();
    void didFinishSetupChanged();
    void trimSilenceChanged();
    void silenceThresholdChanged();
    void normalizeLoudnessChanged();
    void targetLoudnessChanged();
    void useLimiterChanged();
    void resample44kChanged();
    void analyzeBPMChanged();
    void showIntroChanged();
    void introSoundChanged();
    void appearanceChanged();
    void playerVolumeChanged();
    void processingSummaryChanged();

private:
    void store(const QString& key, const QVariant& value);

    QSettings m_defaults;
    QUrl m_destination;
    AudioFormat m_format = AudioFormat::mp3;
    AudioQuality m_quality = AudioQuality::k320;
    FilenameStyle m_filenameStyle = FilenameStyle::title;
    bool m_numberPlaylistTracks = false;
    bool m_embedThumbnail = true;
    bool m_squareCover = true;
    qint64 m_maxConcurrent = 3;
    bool m_skipKnown = false;
    bool m_notifyWhenDone = true;
    bool m_soundWhenDone = true;
    bool m_didFinishSetup = false;
    bool m_trimSilence = true;
    double m_silenceThreshold = -45.0;
    bool m_normalizeLoudness = true;
    double m_targetLoudness = -11.0;
    bool m_useLimiter = false;
    bool m_resample44k = true;
    bool m_analyzeBPM = true;
    bool m_showIntro = true;
    bool m_introSound = true;
    Appearance m_appearance = Appearance::dark;
    double m_playerVolume = 0.85;
    double m_truePeakCeiling = -1.0;

    static QPointer<AppSettings> s_current;
};

// The version shown to the user, from the application's information dictionary (the
// keys of a bundle's Info.plist: "CFBundleIdentifier", "CFBundleShortVersionString",
// "CFBundleVersion").
struct AppVersion {
    QString version;
    std::optional<QString> build;

    bool operator==(const AppVersion&) const = default;
};

// The dictionary's version and build when its identifier is one of ours ("app.marovelle."),
// else `fallback` and no build.
AppVersion appVersionAndBuild(const QVariantMap& info, const QString& fallback);
// "v2.30.0 · Build 412"; the build is left out when absent or equal to the version.
QString appVersionLabel(const QString& version, const std::optional<QString>& build);
// The value under `key` when it is a text, trimmed; absent when missing, not a text or blank.
std::optional<QString> infoString(const QString& key, const QVariantMap& info);

}  // namespace marovelle
