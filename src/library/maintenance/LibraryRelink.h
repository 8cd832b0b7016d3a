#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "library/maintenance/RelinkCandidate.h"
#include "library/maintenance/RelinkDraft.h"
#include "library/maintenance/RelinkPlan.h"
#include "library/maintenance/RelinkTrack.h"
#include "library/model/AudioIdentity.h"

namespace marovelle {

// Finding moved or missing music files again in a folder the user picks. Pure operations
// over values; the store applies what the user accepts.
struct LibraryRelink {
    using Change = RelinkChange;

    // What an apply replaced, to undo it while the tracks keep the paths it set.
    struct Undo {
        struct Entry {
            QUuid id;
            std::optional<QString> outputPath;
            QString url;
            bool fileMissing = false;
            std::optional<AudioIdentity> audioIdentity;
            QString to;
            bool operator==(const Entry&) const = default;
        };
        std::vector<Entry> entries;
        bool operator==(const Undo&) const = default;
    };

    // The check of one file the user picked by hand for one track.
    struct Verdict {
        std::optional<double> expected;
        std::optional<double> found;
        std::optional<AudioIdentity> identity;
        bool identityDiffers = false;
        std::optional<QString> owner;
        bool operator==(const Verdict&) const = default;
    };

    struct Vote {
        QString from;
        QString to;
        bool operator==(const Vote&) const = default;
    };

    // Set by the caller when the user cancels; read under its lock.
    class StopFlag {
    public:
        void stop() {
            const std::lock_guard guard(m_lock);
            m_stopped = true;
        }
        bool isStopped() const {
            const std::lock_guard guard(m_lock);
            return m_stopped;
        }

    private:
        mutable std::mutex m_lock;
        bool m_stopped = false;
    };

    // --- keys
    static QString standardizedPath(const QString& path);
    static QStringList components(const QString& standardizedPath);
    static QString pathFromComponents(const QStringList& components);
    static QString pathKey(const QString& path);
    static QString fileNameKey(const QString& path);
    static QString nameKey(const QString& text, bool dropExtension);
    static const QSet<QString>& relinkExtensions();

    // --- scan and draft
    static constexpr int scanLimit = 250000;
    // `progress` gets the number of audio files found so far.
    static std::vector<RelinkCandidate> scan(const QString& folder, int limit, const StopFlag& stop,
                                             const std::function<void(int files)>& progress);
    static RelinkDraft draft(const std::vector<RelinkTrack>& tracks, const std::vector<RelinkCandidate>& candidates,
                             const QSet<QString>& inUse);
    static std::optional<RelinkPlan::Move> detectMove(const std::vector<std::tuple<QUuid, QString, QString>>& pairs);
    static int trailingMatch(const QStringList& a, const QStringList& b);

    // --- measuring and the plan
    static std::optional<double> measureDuration(const QString& path);

    // Shared state of the parallel measuring.
    struct DurationCheck {
        const StopFlag* stop = nullptr;
        std::vector<QString> paths;
        std::function<std::optional<double>(const QString&)> measure = &LibraryRelink::measureDuration;
        std::function<void(int completed)> progress;
        std::mutex lock;
        QHash<QString, double> lengths;
        int completed = 0;
    };
    static void checkDurationAt(qsizetype index, DurationCheck& state);

    using DurationLookup = std::function<std::optional<double>(const QString&)>;
    using IdentityLookup = std::function<std::optional<AudioIdentity>(const QString&)>;
    static RelinkPlan plan(const RelinkDraft& draft, const QString& folder, const DurationLookup& durationOf,
                           const IdentityLookup& identityOf);
    static std::optional<QString> closestByFolder(const std::vector<QString>& paths, const QString& oldPath);
    static std::vector<QString> sortPaths(std::vector<QString> paths);
};

size_t qHash(const LibraryRelink::Vote& vote, size_t seed = 0);

}  // namespace marovelle
