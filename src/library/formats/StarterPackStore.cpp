#include "library/formats/StarterPackStore.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QSslConfiguration>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/settings/AppSettings.h"
#include "platform/crypto/Sha256.h"

namespace marovelle {

const QString StarterPackStore::defaultBaseAddress = QStringLiteral("https://marovelle.app");

namespace {

constexpr qint64 manifestLimit = 100'000;  // refused from this size on
constexpr int transferTimeoutMs = 20'000;
const char* const limitProperty = "marovelleLimit";
const char* const overLimitProperty = "marovelleOverLimit";

// Nothing of a transfer is kept: no cookies are stored or sent.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QString lowerHexDigest(const QByteArray& data) {
    const auto digest = Sha256::hash(data);
    return digest ? Sha256::hex(*digest) : QString();
}

bool isHttps(const QUrl& url) { return url.isValid() && url.scheme() == QLatin1StringView("https") && !url.host().isEmpty(); }

}  // namespace

StarterPackStore::Configuration StarterPackStore::Configuration::fromEnvironment() {
    const QSettings settings;
    Configuration c;
    c.baseAddress = QUrl(settings.value(QStringLiteral("serviceBaseAddress"), defaultBaseAddress).toString());
    c.dataFolderOverridden = qEnvironmentVariableIsSet("MAROVELLE_DATA_DIR");
    c.dataFolder = AppSettings::dataFolder();
    return c;
}

StarterPackStore::StarterPackStore(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_network(new QNetworkAccessManager(this)) {
    m_network->setCookieJar(new NoCookies(m_network));
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network->setTransferTimeout(transferTimeoutMs);
}

StarterPackStore::~StarterPackStore() = default;

std::optional<QUrl> StarterPackStore::endpoint(const QUrl& baseAddress) {
    if (!isHttps(baseAddress))
        return std::nullopt;
    QUrl url = baseAddress;
    url.setPath(QStringLiteral("/starter/"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString StarterPackStore::folder() const { return QDir(m_configuration.dataFolder).filePath(QStringLiteral("Startpaket")); }

void StarterPackStore::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

QNetworkReply* StarterPackStore::get(const QUrl& url, qint64 limit) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(transferTimeoutMs);
    if (!m_configuration.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.addCaCertificates(m_configuration.extraCaCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = m_network->get(request);
    reply->setProperty(limitProperty, limit);
    // A body beyond its bound is cut off at once rather than held in memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        const qint64 bound = reply->property(limitProperty).toLongLong();
        if (received > bound || total > bound) {
            reply->setProperty(overLimitProperty, true);
            reply->abort();
        }
    });
    return reply;
}

void StarterPackStore::load() {
    if (m_phase.kind != Phase::idle && m_phase.kind != Phase::failed)
        return;
    if (m_configuration.dataFolderOverridden) {
        setPhase({Phase::unavailable});
        return;
    }
    const std::optional<QUrl> base = endpoint(m_configuration.baseAddress);
    if (!base) {
        m_refusal = localizedText(
            QStringLiteral("Das Startpaket wird nur über HTTPS geladen. Die Adresse „{0}“ wird nicht verwendet."),
            {m_configuration.baseAddress.toDisplayString()});
        setPhase({Phase::unavailable});
        return;
    }
    setPhase({Phase::loading});
    // The body may be 100,000 bytes minus one; one byte more already refuses it.
    QNetworkReply* reply = get(base->resolved(QUrl(QStringLiteral("manifest.json"))), manifestLimit - 1);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { manifestFinished(reply); });
}

void StarterPackStore::manifestFinished(QNetworkReply* reply) {
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all: a transfer error (network, time-out, TLS), or something else.
        setPhase({reply->error() != QNetworkReply::NoError ? Phase::failed : Phase::unavailable});
        return;
    }
    if (status.toInt() != 200 || reply->property(overLimitProperty).toBool()) {
        setPhase({Phase::unavailable});
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        setPhase({Phase::failed});
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.size() >= manifestLimit) {
        setPhase({Phase::unavailable});
        return;
    }
    const auto manifest = StarterPack::decode(body);
    if (!manifest || !manifest->isValid()) {
        setPhase({Phase::unavailable});
        return;
    }
    if (m_pack != *manifest) {
        m_pack = *manifest;
        emit packChanged();
    }
    setPhase({Phase::ready});
}

void StarterPackStore::importPack(ImportFiles importFiles) {
    if (!m_pack || (m_phase.kind != Phase::ready && m_phase.kind != Phase::failed))
        return;
    if (!endpoint(m_configuration.baseAddress) || !QDir().mkpath(folder())) {
        fail();
        return;
    }
    m_importing = *m_pack;
    m_importFiles = std::move(importFiles);
    m_index = 0;
    nextTrack();
}

void StarterPackStore::fail() {
    m_importFiles = nullptr;
    setPhase({Phase::failed});
}

void StarterPackStore::nextTrack() {
    const int total = int(m_importing.tracks.size());
    // Complete, correct files of an earlier attempt are used as they are.
    while (m_index < m_importing.tracks.size()) {
        const StarterPack::Track& track = m_importing.tracks[m_index];
        setPhase(Phase::downloadingFile(int(m_index), total));
        QFile existing(QDir(folder()).filePath(track.file));
        if (existing.size() == track.bytes && existing.open(QIODevice::ReadOnly) &&
            lowerHexDigest(existing.readAll()) == track.sha256) {
            ++m_index;
            continue;
        }
        const QUrl url = endpoint(m_configuration.baseAddress)->resolved(QUrl(track.file));
        QNetworkReply* reply = get(url, track.bytes);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { trackFinished(reply); });
        return;
    }

    QStringList files;
    for (const StarterPack::Track& track : m_importing.tracks)
        files.append(QDir(folder()).filePath(track.file));
    const int queued = m_importFiles ? m_importFiles(files) : 0;
    m_importFiles = nullptr;
    setPhase(Phase::importedTracks(queued));
    if (queued >= 1 && confirmFeedback)
        confirmFeedback();
}

void StarterPackStore::trackFinished(QNetworkReply* reply) {
    reply->deleteLater();
    const StarterPack::Track& track = m_importing.tracks[m_index];
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200 ||
        reply->url().scheme() != QLatin1StringView("https")) {
        fail();
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.size() != track.bytes || lowerHexDigest(body) != track.sha256) {
        fail();
        return;
    }
    QSaveFile out(QDir(folder()).filePath(track.file));
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        fail();
        return;
    }
    ++m_index;
    nextTrack();
}

}  // namespace marovelle
