#include "services/Stats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <utility>

#include "library/settings/AppSettings.h"

namespace marovelle {

QJsonObject Stats::Data::toJson() const {
    QJsonObject base;
    for (auto it = missionBase.cbegin(); it != missionBase.cend(); ++it)
        base.insert(it.key(), it.value());
    QJsonObject o{{QStringLiteral("downloads"), downloads},       {QStringLiteral("tracksSorted"), tracksSorted},
                  {QStringLiteral("tracksPlayed"), tracksPlayed}, {QStringLiteral("crossfades"), crossfades},
                  {QStringLiteral("djTransitions"), djTransitions}, {QStringLiteral("djHotCues"), djHotCues},
                  {QStringLiteral("queuedNext"), queuedNext},       {QStringLiteral("xp"), xp},
                  {QStringLiteral("djLoops"), djLoops},             {QStringLiteral("djSyncs"), djSyncs},
                  {QStringLiteral("exports"), exports},
                  {QStringLiteral("listeningSeconds"), listeningSeconds}};
    if (!missionDay.isEmpty())
        o.insert(QStringLiteral("missionDay"), missionDay);
    if (!base.isEmpty())
        o.insert(QStringLiteral("missionBase"), base);
    return o;
}

Stats::Stats(Clock& clock, QString path, QObject* parent)
    : QObject(parent),
      m_path(path.isEmpty() ? AppSettings::dataFolder() + QStringLiteral("/stats.json") : path),
      m_saveWork(clock, [this] { saveNow(); }),
      m_listeningFlush(clock, [this] { flushListening(); }) {

    QFile file(m_path);
    if (!file.exists())
        return;
    QJsonParseError error;
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    if (!document.isObject()) {
        m_writable = false;
        return;
    }
    m_document = document.object();
    const auto number = [this](const char* key) { return m_document.value(QLatin1String(key)).toInt(); };
    m_data.downloads = number("downloads");
    m_data.tracksSorted = number("tracksSorted");
    m_data.tracksPlayed = number("tracksPlayed");
    m_data.crossfades = number("crossfades");
    m_data.djTransitions = number("djTransitions");
    m_data.djHotCues = number("djHotCues");
    m_data.queuedNext = number("queuedNext");
    m_data.xp = number("xp");
    m_data.djLoops = number("djLoops");
    m_data.djSyncs = number("djSyncs");
    m_data.exports = number("exports");
    m_data.listeningSeconds = m_document.value(QStringLiteral("listeningSeconds")).toDouble();
    m_data.missionDay = m_document.value(QStringLiteral("missionDay")).toString();
    const QJsonObject base = m_document.value(QStringLiteral("missionBase")).toObject();
    for (auto it = base.begin(); it != base.end(); ++it)
        m_data.missionBase.insert(it.key(), it.value().toInt());
}

Stats::~Stats() = default;

void Stats::saveNow() {
    m_saveWork.stop();
    // Quitting keeps the seconds that wait for their flush.
    m_data.listeningSeconds += std::exchange(m_pendingListening, 0.0);
    if (!m_writable)
        return;
    QJsonObject document = m_document;
    const QJsonObject data = m_data.toJson();
    for (auto it = data.begin(); it != data.end(); ++it)
        document.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
    file.commit();
}

void Stats::credit(int& counter, int points) {
    counter += 1;
    m_data.xp += points;
    m_saveWork.start(saveDelayMs);
}

void Stats::recordTrackPlayed(int points) { credit(m_data.tracksPlayed, points); }

void Stats::recordCrossfade(int points) { credit(m_data.crossfades, points); }

void Stats::recordQueuedNext(int points) { credit(m_data.queuedNext, points); }

void Stats::recordExport(int points) { credit(m_data.exports, points); }

void Stats::recordDJHotCue(int points) { credit(m_data.djHotCues, points); }

void Stats::recordDJLoop(int points) { credit(m_data.djLoops, points); }

void Stats::recordDJSync(int points) { credit(m_data.djSyncs, points); }

void Stats::addListening(double seconds) {
    if (!(seconds > 0))
        return;
    m_pendingListening += seconds;
    if (!m_listeningFlush.isActive())
        m_listeningFlush.start(listeningFlushMs);
}

void Stats::flushListening() {
    if (!(m_pendingListening > 0))
        return;
    m_data.listeningSeconds += std::exchange(m_pendingListening, 0.0);
    m_saveWork.start(saveDelayMs);
}

}  // namespace marovelle
