#include "library/maintenance/LibraryArtist.h"

#include <QHash>

#include <algorithm>

#include "text/TextLookup.h"
#include "library/model/TextFolding.h"

namespace marovelle {

namespace {

QString collapsed(const QString& text) {
    QStringList pieces;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            pieces.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return pieces.join(u' ');
}

template <class List>
std::vector<LibraryArtist> grouped(const List& jobs, bool preservingOrder) {
    std::vector<LibraryArtist> groups;
    QHash<QString, size_t> byKey;
    for (const Job& job : jobs) {
        const QString artist = collapsed(job.displayArtist().value_or(QString()));
        const QString normalised = artist.normalized(QString::NormalizationForm_KC).toLower();
        const QString key = normalised.isEmpty() ? QStringLiteral("unknown:") : QStringLiteral("name:") + normalised;
        if (const auto it = byKey.constFind(key); it != byKey.cend()) {
            groups[*it].jobs.push_back(job);
            continue;
        }
        byKey.insert(key, groups.size());
        groups.push_back({key, artist.isEmpty() ? localizedText(QStringLiteral("Ohne Künstlerangabe")) : artist, {job}});
    }
    if (!preservingOrder) {
        const QCollator& collator = TextFolding::listCollator();
        std::stable_sort(groups.begin(), groups.end(), [&](const LibraryArtist& a, const LibraryArtist& b) {
            const bool aUnknown = a.id == QLatin1StringView("unknown:");
            const bool bUnknown = b.id == QLatin1StringView("unknown:");
            if (aUnknown != bUnknown)
                return bUnknown;
            return collator.compare(a.name, b.name) < 0;
        });
    }
    return groups;
}

}  // namespace

std::vector<LibraryArtist> LibraryArtist::group(const std::vector<Job>& jobs, bool preservingOrder) {
    return grouped(jobs, preservingOrder);
}

std::vector<LibraryArtist> LibraryArtist::group(const JobList& jobs, bool preservingOrder) {
    return grouped(jobs, preservingOrder);
}

std::optional<Date> LibraryArtist::lastPlayed() const {
    std::optional<Date> latest;
    for (const Job& job : jobs) {
        if (job.lastPlayedAt && (!latest || *latest < *job.lastPlayedAt))
            latest = job.lastPlayedAt;
    }
    return latest;
}

}  // namespace marovelle
