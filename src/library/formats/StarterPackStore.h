#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "library/formats/StarterPack.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace marovelle {

// Fetches the starter pack's manifest, then its track files into "Startpaket" of the data
// folder, checking size and SHA-256 of each, and hands them to the library's file import.
// Main thread only. Transfers go over HTTPS only: the digests come from the same server,
// so they prove integrity, not origin.
class StarterPackStore : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum Kind { idle, loading, ready, unavailable, failed, downloading, imported };
        Kind kind = idle;
        int done = 0;   // downloading: index of the file being verified or fetched
        int total = 0;  // downloading: number of files
        int count = 0;  // imported: tracks the library queued

        static Phase downloadingFile(int done, int total) { return {downloading, done, total, 0}; }
        static Phase importedTracks(int count) { return {imported, 0, 0, count}; }
        bool operator==(const Phase&) const = default;
    };

    struct Configuration {
        QUrl baseAddress;  // the service's web site; the pack lies below "/starter/"
        QString dataFolder;
        bool dataFolderOverridden = false;  // then no pack is offered at all
        // Trusted besides the system's roots; for a local test server only.
        QList<QSslCertificate> extraCaCertificates;

        // The settings in force: base address "serviceBaseAddress" (default
        // `defaultBaseAddress`), the data folder, and whether MAROVELLE_DATA_DIR is set.
        static Configuration fromEnvironment();
    };
    static const QString defaultBaseAddress;

    // The library's file import, folders not walked: returns how many tracks it queued.
    using ImportFiles = std::function<int(const QStringList& files)>;

    explicit StarterPackStore(Configuration configuration, QObject* parent = nullptr);
    ~StarterPackStore() override;

    // The endpoint of a base address: its path replaced by "/starter/"; none unless HTTPS.
    static std::optional<QUrl> endpoint(const QUrl& baseAddress);

    const Phase& phase() const { return m_phase; }
    const std::optional<StarterPack>& pack() const { return m_pack; }
    // Why the configured address is not used (not HTTPS), in the interface language;
    // empty otherwise.
    const QString& refusal() const { return m_refusal; }
    QString folder() const;

    // From `idle` or `failed`: fetches and checks the manifest.
    void load();
    // From `ready` or `failed` with a pack: downloads what is missing or wrong, then imports.
    void importPack(ImportFiles importFiles);

    // Played after an import that queued at least one track (the haptic confirm pulse).
    std::function<void()> confirmFeedback;

signals:
    void phaseChanged();
    void packChanged();

private:
    QNetworkReply* get(const QUrl& url, qint64 limit);
    void setPhase(Phase phase);
    void manifestFinished(QNetworkReply* reply);
    void nextTrack();
    void trackFinished(QNetworkReply* reply);
    void fail();

    Configuration m_configuration;
    QNetworkAccessManager* m_network;
    Phase m_phase;
    std::optional<StarterPack> m_pack;
    QString m_refusal;

    // The running import.
    StarterPack m_importing;
    ImportFiles m_importFiles;
    size_t m_index = 0;
};

}  // namespace marovelle
