#include "library/model/LibrarySnapshot.h"

#include "library/model/Coding.h"
#include "library/model/JsonSplit.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

namespace marovelle {

namespace {

using K = LibrarySnapshot::CodingKeys;

template <class T>
std::optional<std::vector<T>> lenientList(const coding::Reader& r, QLatin1StringView key) {
    auto list = r.lenient<LenientList<T>>(key);
    if (!list)
        return std::nullopt;
    return std::move(list->values);
}

}  // namespace

QLatin1StringView LibrarySnapshot::keyText(CodingKeys key) {
    switch (key) {
    case K::version: return QLatin1StringView("version");
    case K::jobs: return QLatin1StringView("jobs");
    case K::playlists: return QLatin1StringView("playlists");
    case K::queuePaused: return QLatin1StringView("queuePaused");
    case K::folders: return QLatin1StringView("folders");
    case K::smartPlaylists: return QLatin1StringView("smartPlaylists");
    case K::preparationAccounts: return QLatin1StringView("preparationAccounts");
    case K::legacyPreparationOwner: return QLatin1StringView("legacyPreparationOwner");
    }
    return {};
}

std::optional<LibrarySnapshot::CodingKeys> LibrarySnapshot::codingKey(QStringView text) {
    for (CodingKeys key : allCodingKeys) {
        if (text == keyText(key))
            return key;
    }
    return std::nullopt;
}

namespace {

// The members in the order a whole decode reads them, so that the first error is the same
// whichever way the tracks come.
LibrarySnapshot decodeWith(const QJsonValue& v, const std::function<JobList(const QJsonValue&)>& jobs) {
    const auto keyText = LibrarySnapshot::keyText;
    const coding::Reader r(v);
    LibrarySnapshot s;
    s.version = r.value<qint64>(keyText(K::version), 1);
    s.jobs = r.requiredWith(keyText(K::jobs), jobs);
    s.playlists = r.required<std::vector<UserPlaylist>>(keyText(K::playlists));
    s.queuePaused = r.optional<bool>(keyText(K::queuePaused));
    s.preparationAccounts = r.optional<LibrarySnapshot::PreparationAccounts>(keyText(K::preparationAccounts));
    s.legacyPreparationOwner = r.optional<QString>(keyText(K::legacyPreparationOwner));
    // A broken folder or smart playlist costs only itself; a list that can't be read, only that list.
    s.folders = lenientList<PlaylistFolder>(r, keyText(K::folders));
    s.smartPlaylists = lenientList<SmartPlaylist>(r, keyText(K::smartPlaylists));
    return s;
}

}  // namespace

LibrarySnapshot LibrarySnapshot::fromJson(const QJsonValue& v) {
    // Tracks are most of the document.
    return decodeWith(v, [](const QJsonValue& list) { return JobList(coding::decodeListConcurrently<Job>(list)); });
}

std::expected<LibrarySnapshot, CodingError> LibrarySnapshot::fromDocument(const QByteArray& bytes) {
    struct Part {
        std::vector<JobList::Element> jobs;
        std::optional<CodingError> failure;  // at the element after the last one decoded
        std::exception_ptr other;
    };
    struct Other {
        QString key;
        qsizetype first;
        QJsonArray elements;
    };
    std::mutex lock;
    std::map<qsizetype, Part> parts;
    std::vector<Other> others;
    std::atomic<qsizetype> firstFailure{std::numeric_limits<qsizetype>::max()};
    std::atomic<bool> jobsSplit{false};
    const QString jobsKey = keyText(K::jobs);
    // Small pieces: only the pieces in work have a tree at a time.
    constexpr qsizetype pieceElements = 128;
    std::optional<QJsonObject> rest = coding::splitParseEach(bytes, [&](const QString& key, qsizetype first,
                                                                        const QJsonArray& elements) {
        if (key != jobsKey) {
            const std::lock_guard guard(lock);
            others.push_back({key, first, elements});
            return;
        }
        jobsSplit = true;
        // An earlier element failed already: its error is the one reported.
        if (first > firstFailure.load(std::memory_order_relaxed))
            return;
        Part part;
        part.jobs.reserve(size_t(elements.size()));
        for (qsizetype k = 0; k < elements.size(); ++k) {
            try {
                part.jobs.push_back(std::make_shared<Job>(
                    coding::nested(first + k, [&] { return coding::Coder<Job>::decode(elements.at(k)); })));
            } catch (const CodingError& e) {
                part.failure = e;
            } catch (...) {
                part.other = std::current_exception();
            }
            if (part.failure || part.other) {
                qsizetype seen = firstFailure.load(std::memory_order_relaxed);
                while (first + k < seen && !firstFailure.compare_exchange_weak(seen, first + k)) {
                }
                break;
            }
        }
        const std::lock_guard guard(lock);
        parts.emplace(first, std::move(part));
    }, {}, pieceElements);
    if (!rest)
        return decodeDocument<LibrarySnapshot>(bytes);

    std::ranges::sort(others, [](const Other& a, const Other& b) { return std::tie(a.key, a.first) < std::tie(b.key, b.first); });
    for (const Other& o : others) {
        QJsonArray array = rest->value(o.key).toArray();
        for (const QJsonValue& e : o.elements)
            array.append(e);
        rest->insert(o.key, array);
    }
    const auto jobs = [&](const QJsonValue& list) {
        // A short track list among other long arrays stayed in the rest.
        if (!jobsSplit)
            return JobList(coding::decodeListConcurrently<Job>(list));
        std::vector<JobList::Element> all;
        for (auto& [first, part] : parts) {
            if (part.other)
                std::rethrow_exception(part.other);
            if (part.failure)
                throw *part.failure;
            all.insert(all.end(), std::make_move_iterator(part.jobs.begin()), std::make_move_iterator(part.jobs.end()));
            part.jobs = {};
        }
        return JobList::fromElements(std::move(all));
    };
    try {
        return decodeWith(QJsonValue(*rest), jobs);
    } catch (const CodingError& e) {
        return std::unexpected(e);
    }
}

QJsonValue LibrarySnapshot::toJson() const {
    return withJobs(coding::encodeListConcurrently(jobs));
}

QByteArray LibrarySnapshot::toDocument() const {
    const coding::ArraySource tracks{qsizetype(jobs.size()), [this](qsizetype first, qsizetype last) {
                                         QJsonArray part;
                                         for (qsizetype i = first; i < last; ++i)
                                             part.append(coding::Coder<Job>::encode(jobs[size_t(i)]));
                                         return part;
                                     }};
    return coding::writeWithArrays(withJobs(QJsonArray()).toObject(), {{keyText(K::jobs), tracks}});
}

QJsonValue LibrarySnapshot::withJobs(const QJsonValue& encodedJobs) const {
    coding::Writer w;
    w.put(keyText(K::version), version)
        .putRaw(keyText(K::jobs), encodedJobs)
        .put(keyText(K::playlists), playlists)
        .putIfPresent(keyText(K::queuePaused), queuePaused)
        .putIfPresent(keyText(K::folders), folders)
        .putIfPresent(keyText(K::smartPlaylists), smartPlaylists)
        .putIfPresent(keyText(K::preparationAccounts), preparationAccounts)
        .putIfPresent(keyText(K::legacyPreparationOwner), legacyPreparationOwner);
    return w;
}

}  // namespace marovelle
