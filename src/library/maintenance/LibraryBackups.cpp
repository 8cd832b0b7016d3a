#include "library/maintenance/LibraryBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <set>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/model/Job.h"

namespace marovelle {

namespace {

constexpr qint64 autoInterval = 1800;  // seconds
constexpr int newestKept = 5;
constexpr int daysKept = 7;

bool sameBytes(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!fa.atEnd()) {
        if (fa.read(chunk) != fb.read(chunk))
            return false;
    }
    return fa.error() == QFileDevice::NoError && fb.error() == QFileDevice::NoError;
}

}  // namespace

QString LibraryBackups::rawValue(Reason reason) {
    switch (reason) {
    case Reason::start:
        return QStringLiteral("start");
    case Reason::automatic:
        return QStringLiteral("auto");
    case Reason::relink:
        return QStringLiteral("zuordnen");
    case Reason::restore:
        return QStringLiteral("wiederherstellen");
    case Reason::manual:
        return QStringLiteral("hand");
    }
    return {};
}

std::optional<LibraryBackups::Reason> LibraryBackups::reason(QStringView raw) {
    for (const Reason r : allReasons) {
        if (rawValue(r) == raw)
            return r;
    }
    return std::nullopt;
}

QString LibraryBackups::label(Reason reason) {
    switch (reason) {
    case Reason::start:
        return localizedText(QStringLiteral("Beim Start"));
    case Reason::automatic:
        return localizedText(QStringLiteral("Automatisch"));
    case Reason::relink:
        return localizedText(QStringLiteral("Vor dem Neu-Zuordnen"));
    case Reason::restore:
        return localizedText(QStringLiteral("Vor dem Wiederherstellen"));
    case Reason::manual:
        return localizedText(QStringLiteral("Von Hand"));
    }
    return {};
}

LibraryBackups::LibraryBackups(const QString& library, Clock clock, QTimeZone timeZone)
    : m_library(library),
      m_folder(QFileInfo(library).dir().filePath(QStringLiteral("Sicherungen"))),
      m_prefix(QFileInfo(library).completeBaseName()),
      m_clock(std::move(clock)),
      m_timeZone(std::move(timeZone)) {}

void LibraryBackups::setOnDisk(int tracks, int playlists) {
    const std::lock_guard guard(m_lock);
    m_onDisk = std::pair(tracks, playlists);
}

std::optional<LibraryBackups::Entry> LibraryBackups::backupIfDue() {
    const std::lock_guard guard(m_lock);
    const QDateTime now = m_clock();
    Reason reason;
    if (!m_sessionCovered)
        reason = Reason::start;
    else if (!m_lastBackup || m_lastBackup->secsTo(now) >= autoInterval)
        reason = Reason::automatic;
    else
        return std::nullopt;
    const auto outcome = create(reason, now);
    if (outcome && outcome->kind == Outcome::created)
        return outcome->entry;
    return std::nullopt;
}

std::optional<LibraryBackups::Outcome> LibraryBackups::backupNow(Reason reason) {
    const std::lock_guard guard(m_lock);
    return create(reason, m_clock());
}

std::optional<LibraryBackups::Outcome> LibraryBackups::create(Reason reason, const QDateTime& now) {
    const QFileInfo library(m_library);
    if (!library.exists() || library.isDir())
        return std::nullopt;
    m_sessionCovered = true;
    m_lastBackup = now;

    const std::vector<Entry> existing = entries();
    if (!existing.empty() && sameBytes(existing.front().url, m_library))
        return Outcome{Outcome::unchanged, existing.front()};

    QDir().mkpath(m_folder);
    // Counted from the file only when nobody said: that reads the whole document.
    const auto [tracks, playlists] = m_onDisk ? *m_onDisk : countLibrary(m_library);
    const QString name = fileName(m_prefix, now, tracks, playlists, reason);
    const QDir folder(m_folder);
    const QString temporary = folder.filePath(u'.' + name + QStringLiteral(".tmp"));
    const QString final = folder.filePath(name);
    QFile::remove(temporary);
    if (!QFile::copy(m_library, temporary) || !QFile::rename(temporary, final)) {
        QFile::remove(temporary);
        return std::nullopt;
    }
    prune(now);
    const auto parsed = parseFileName(name, m_prefix);
    return Outcome{Outcome::created,
                   {final, parsed ? parsed->date : now, std::max(tracks, 0), std::max(playlists, 0), reason}};
}

std::vector<LibraryBackups::Entry> LibraryBackups::entries() const {
    std::vector<Entry> out;
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (const auto parsed = parseFileName(name, m_prefix))
            out.push_back({folder.filePath(name), parsed->date, parsed->tracks, parsed->playlists, parsed->reason});
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return out;
}

void LibraryBackups::prune(const std::optional<QDateTime>& reference) {
    const std::vector<Entry> list = entries();
    std::set<QString> keep;
    for (size_t i = 0; i < list.size() && i < size_t(newestKept); ++i)
        keep.insert(list[i].url);
    const QDate today = reference.value_or(m_clock()).toTimeZone(m_timeZone).date();
    for (int k = 0; k < daysKept; ++k) {
        const QDate day = today.addDays(-k);
        if (!day.isValid())
            continue;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->date.toTimeZone(m_timeZone).date() == day) {
                keep.insert(it->url);
                break;
            }
        }
    }
    for (const Entry& entry : list) {
        if (!keep.contains(entry.url))
            QFile::remove(entry.url);  // a file that stays is tried again at the next prune
    }
}

std::pair<int, int> LibraryBackups::countLibrary(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject root = document.object();
    if (!root.value(QLatin1StringView("jobs")).isArray() || !root.value(QLatin1StringView("playlists")).isArray())
        return {0, 0};
    int done = 0;
    try {
        for (const QJsonValue& job : root.value(QLatin1StringView("jobs")).toArray()) {
            if (!job.isObject())
                return {0, 0};
            const QJsonValue state = job.toObject().value(QLatin1StringView("state"));
            if (state.isUndefined() || state.isNull() || Job::State::fromJson(state).kind == Job::State::done)
                ++done;
        }
    } catch (const CodingError&) {
        return {0, 0};
    }
    return {done, int(root.value(QLatin1StringView("playlists")).toArray().size())};
}

QString LibraryBackups::fileName(const QString& prefix, const QDateTime& time, int tracks, int playlists,
                                 Reason reason) {
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    const QString stamp = QString::asprintf("%04d-%02d-%02dT%02d-%02d-%02d-%03dZ", d.year(), d.month(), d.day(),
                                            t.hour(), t.minute(), t.second(), std::min(t.msec(), 999));
    return QStringLiteral("%1-%2-%3t-%4p-%5.json")
        .arg(prefix, stamp)
        .arg(std::max(tracks, 0))
        .arg(std::max(playlists, 0))
        .arg(rawValue(reason));
}

std::optional<LibraryBackups::ParsedName> LibraryBackups::parseFileName(const QString& name, const QString& prefix) {
    const QRegularExpression pattern(
        u'^' + QRegularExpression::escape(prefix) +
        QStringLiteral(R"(-(\d{4})-(\d{2})-(\d{2})T(\d{2})-(\d{2})-(\d{2})-(\d{3})Z-(\d+)t-(\d+)p-([a-z]+)\.json$)"));
    const auto match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const auto reason = LibraryBackups::reason(match.capturedView(10));
    if (!reason)
        return std::nullopt;
    auto number = [&](int group) { return match.capturedView(group).toInt(); };
    bool tracksOk = false, playlistsOk = false;
    const int tracks = match.capturedView(8).toInt(&tracksOk);
    const int playlists = match.capturedView(9).toInt(&playlistsOk);
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), number(7));
    if (!tracksOk || !playlistsOk || !date.isValid() || !time.isValid())
        return std::nullopt;
    return ParsedName{QDateTime(date, time, QTimeZone::utc()), tracks, playlists, *reason};
}

}  // namespace marovelle
