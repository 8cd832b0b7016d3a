#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace marovelle {

// Timestamped copies of "library.json" in "Sicherungen" beside it. Kept: the five newest
// plus the earliest of each of the last seven days. A copy equal to the newest is not made.
class LibraryBackups {
public:
    enum class Reason { start, automatic, relink, restore, manual };
    static constexpr std::array<Reason, 5> allReasons{Reason::start, Reason::automatic, Reason::relink,
                                                      Reason::restore, Reason::manual};
    // The part of the file name: "start", "auto", "zuordnen", "wiederherstellen", "hand".
    static QString rawValue(Reason reason);
    static std::optional<Reason> reason(QStringView raw);
    // The looked-up label the library care views show.
    static QString label(Reason reason);

    struct Entry {
        QString url;  // path of the file in the backup folder
        QDateTime date;
        int tracks = 0;
        int playlists = 0;
        Reason reason = Reason::manual;
        bool operator==(const Entry&) const = default;
    };

    struct Outcome {
        enum Kind { created, unchanged };
        Kind kind = created;
        Entry entry;
        bool operator==(const Outcome&) const = default;
    };

    struct ParsedName {
        QDateTime date;
        int tracks = 0;
        int playlists = 0;
        Reason reason = Reason::manual;
        bool operator==(const ParsedName&) const = default;
    };

    using Clock = std::function<QDateTime()>;

    // `timeZone` is the zone in which days are counted for pruning.
    LibraryBackups(const QString& library, Clock clock = &QDateTime::currentDateTimeUtc,
                   QTimeZone timeZone = QTimeZone::systemTimeZone());

    const QString& library() const { return m_library; }
    const QString& folder() const { return m_folder; }

    // Before each write of the library: the launch's first backup, then one per 30 minutes.
    std::optional<Entry> backupIfDue();
    // A backup now, under the lock.
    std::optional<Outcome> backupNow(Reason reason);
    // Makes one backup; the caller holds `lock()`.
    std::optional<Outcome> create(Reason reason, const QDateTime& now);
    // Newest first.
    std::vector<Entry> entries() const;
    void prune(const std::optional<QDateTime>& reference);
    // Finished tracks (or without state) and playlists of a library document; (0, 0) when unreadable.
    static std::pair<int, int> countLibrary(const QString& path);
    void setOnDisk(int tracks, int playlists);

    static QString fileName(const QString& prefix, const QDateTime& time, int tracks, int playlists, Reason reason);
    static std::optional<ParsedName> parseFileName(const QString& name, const QString& prefix);

    std::mutex& lock() { return m_lock; }
    bool sessionCovered() const { return m_sessionCovered; }
    std::optional<QDateTime> lastBackup() const { return m_lastBackup; }

private:
    QString m_library;
    QString m_folder;
    QString m_prefix;
    Clock m_clock;
    QTimeZone m_timeZone;
    std::mutex m_lock;
    bool m_sessionCovered = false;
    std::optional<QDateTime> m_lastBackup;
    std::optional<std::pair<int, int>> m_onDisk;
};

}  // namespace marovelle
