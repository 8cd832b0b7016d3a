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
std::vector<LibraryArtist> grouped(const List& jobs, bool preservingOrder, std::vector<LibraryArtist::Slot>* placed) {
    std::vector<LibraryArtist> groups;
    QHash<QString, size_t> byKey;
    if (placed)
        placed->clear();
    for (const Job& job : jobs) {
        const QString artist = LibraryArtist::groupedArtist(job);
        const QString normalised = artist.normalized(QString::NormalizationForm_KC).toLower();
        const QString key = normalised.isEmpty() ? QStringLiteral("unknown:") : QStringLiteral("name:") + normalised;
        auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            it = byKey.insert(key, groups.size());
            groups.push_back({key, artist.isEmpty() ? localizedText(QStringLiteral("Ohne Künstlerangabe")) : artist, {}});
        }
        if (placed)
            placed->push_back({quint32(*it), quint32(groups[*it].jobs.size())});
        groups[*it].jobs.push_back(job);
    }
    if (!preservingOrder) {
        const QCollator& collator = TextFolding::listCollator();
        std::vector<size_t> order(groups.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const bool aUnknown = groups[a].id == QLatin1StringView("unknown:");
            const bool bUnknown = groups[b].id == QLatin1StringView("unknown:");
            if (aUnknown != bUnknown)
                return bUnknown;
            return collator.compare(groups[a].name, groups[b].name) < 0;
        });
        std::vector<LibraryArtist> sorted;
        sorted.reserve(groups.size());
        std::vector<quint32> placeOf(groups.size());
        for (size_t i = 0; i < order.size(); ++i) {
            placeOf[order[i]] = quint32(i);
            sorted.push_back(std::move(groups[order[i]]));
        }
        groups = std::move(sorted);
        if (placed) {
            for (LibraryArtist::Slot& slot : *placed)
                slot.group = placeOf[slot.group];
        }
    }
    return groups;
}

}  // namespace

std::vector<LibraryArtist> LibraryArtist::group(const std::vector<Job>& jobs, bool preservingOrder) {
    return grouped(jobs, preservingOrder, nullptr);
}

std::vector<LibraryArtist> LibraryArtist::group(const JobList& jobs, bool preservingOrder, std::vector<Slot>* placed) {
    return grouped(jobs, preservingOrder, placed);
}

QString LibraryArtist::groupedArtist(const Job& job) {
    return collapsed(job.displayArtist().value_or(QString()));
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
