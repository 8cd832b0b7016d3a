#include "library/maintenance/LibraryRelink.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "library/analysis/AudioIdentityComputation.h"
#include "library/model/TextFolding.h"
#include "platform/audio/AudioFileDecoder.h"

namespace marovelle {

namespace {

QString folded(const QString& text) {
    return text.normalized(QString::NormalizationForm_C).toLower();
}

// Folders that are opened as one document elsewhere; their contents are never candidates.
bool isPackage(const QFileInfo& info) {
    static const QSet<QString> extensions{QStringLiteral("app"), QStringLiteral("bundle"),
                                          QStringLiteral("framework"), QStringLiteral("plugin"),
                                          QStringLiteral("photoslibrary"), QStringLiteral("musiclibrary")};
    return extensions.contains(info.suffix().toLower());
}

struct Scanner {
    int limit;
    const LibraryRelink::StopFlag& stop;
    const std::function<void(int)>& progress;
    std::vector<RelinkCandidate> candidates;
    qint64 visited = 0;
    bool finished = false;

    void report() {
        if (progress)
            progress(int(candidates.size()));
    }

    void walk(const QString& folder) {
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        while (!finished && it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            ++visited;
            if (visited % 500 == 0) {
                report();
                if (stop.isStopped()) {
                    finished = true;
                    return;
                }
            }
            if (int(candidates.size()) >= limit) {
                report();
                finished = true;
                return;
            }
            if (info.isSymLink())
                continue;
            if (info.isDir()) {
                if (!isPackage(info))
                    walk(info.filePath());
                continue;
            }
            if (!LibraryRelink::relinkExtensions().contains(info.suffix().toLower()) || !info.isFile())
                continue;
            candidates.push_back(RelinkCandidate::fromPath(LibraryRelink::standardizedPath(info.filePath())));
        }
    }
};

}  // namespace

size_t qHash(const LibraryRelink::Vote& vote, size_t seed) {
    return qHashMulti(seed, vote.from, vote.to);
}

// ---------------------------------------------------------------- keys

QString LibraryRelink::standardizedPath(const QString& path) {
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QStringList LibraryRelink::components(const QString& standardizedPath) {
    QStringList out;
    if (standardizedPath.startsWith(u'/'))
        out.append(QStringLiteral("/"));
    for (const QString& part : standardizedPath.split(u'/', Qt::SkipEmptyParts))
        out.append(part);
    return out;
}

QString LibraryRelink::pathFromComponents(const QStringList& components) {
    if (components.isEmpty())
        return {};
    if (components.front() == QLatin1StringView("/"))
        return u'/' + components.mid(1).join(u'/');
    return components.join(u'/');
}

QString LibraryRelink::pathKey(const QString& path) {
    return folded(standardizedPath(path));
}

QString LibraryRelink::fileNameKey(const QString& path) {
    return folded(path.section(u'/', -1));
}

QString LibraryRelink::nameKey(const QString& text, bool dropExtension) {
    QString value = text;
    if (dropExtension) {
        const qsizetype slash = value.lastIndexOf(u'/');
        const qsizetype dot = value.lastIndexOf(u'.');
        if (dot > slash + 1)
            value.truncate(dot);
    }
    value = TextFolding::folded(value);
    static const QRegularExpression trackNumber(QStringLiteral(R"(^\s*\d{1,3}\s*[-–—._)\]]*\s+)"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    if (const auto match = trackNumber.match(value); match.hasMatch())
        value.remove(0, match.capturedLength());
    QString out;
    out.reserve(value.size());
    for (const char32_t c : value.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

const QSet<QString>& LibraryRelink::relinkExtensions() {
    static const QSet<QString> extensions{
        QStringLiteral("mp3"), QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("wav"),
        QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("flac"), QStringLiteral("alac"),
        QStringLiteral("opus"), QStringLiteral("ogg"), QStringLiteral("wma"),  QStringLiteral("mp4"),
        QStringLiteral("caf"), QStringLiteral("m4b")};
    return extensions;
}

// ---------------------------------------------------------------- scan and draft

std::vector<RelinkCandidate> LibraryRelink::scan(const QString& folder, int limit, const StopFlag& stop,
                                                 const std::function<void(int)>& progress) {
    const QFileInfo root(folder);
    if (!root.isDir() || !root.isReadable())
        return {};
    Scanner scanner{limit, stop, progress, {}};
    scanner.walk(root.absoluteFilePath());
    if (!scanner.finished)
        scanner.report();
    return std::move(scanner.candidates);
}

int LibraryRelink::trailingMatch(const QStringList& a, const QStringList& b) {
    if (a.size() < 2)
        return 0;
    const qsizetype most = std::min(a.size(), b.size()) - 1;
    int count = 0;
    while (count < most && folded(a[a.size() - 1 - count]) == folded(b[b.size() - 1 - count]))
        ++count;
    return count;
}

std::optional<RelinkPlan::Move> LibraryRelink::detectMove(
    const std::vector<std::tuple<QUuid, QString, QString>>& pairs) {
    struct Ballot {
        QStringList from, to;
        QSet<QUuid> tracks;
    };
    QHash<Vote, Ballot> ballots;
    std::vector<Vote> order;
    QSet<QUuid> everyone;
    auto folderKey = [](const QStringList& parts) {
        QStringList keys;
        for (const QString& p : parts)
            keys.append(folded(p));
        return keys.join(u'/');
    };
    for (const auto& [id, oldPath, newPath] : pairs) {
        everyone.insert(id);
        const QStringList oldParts = components(standardizedPath(oldPath));
        const QStringList newParts = components(standardizedPath(newPath));
        const int k = trailingMatch(oldParts, newParts);
        if (k < 1)
            continue;
        const QStringList oldPrefix = oldParts.mid(0, oldParts.size() - k);
        const QStringList newPrefix = newParts.mid(0, newParts.size() - k);
        const Vote vote{folderKey(oldPrefix), folderKey(newPrefix)};
        if (vote.from == vote.to)
            continue;
        auto it = ballots.find(vote);
        if (it == ballots.end()) {
            it = ballots.insert(vote, {oldPrefix, newPrefix, {}});
            order.push_back(vote);
        }
        it->tracks.insert(id);
    }
    if (order.empty())
        return std::nullopt;
    std::sort(order.begin(), order.end(), [&](const Vote& a, const Vote& b) {
        const auto ca = ballots[a].tracks.size(), cb = ballots[b].tracks.size();
        if (ca != cb)
            return ca > cb;
        if (a.from != b.from)
            return a.from < b.from;
        return a.to < b.to;
    });
    const Ballot& winner = ballots[order.front()];
    const int count = int(winner.tracks.size());
    if (count < 2 || 2 * count <= int(everyone.size()))
        return std::nullopt;
    return RelinkPlan::Move{pathFromComponents(winner.from), pathFromComponents(winner.to), count};
}

RelinkDraft LibraryRelink::draft(const std::vector<RelinkTrack>& tracks, const std::vector<RelinkCandidate>& candidates,
                                 const QSet<QString>& inUse) {
    QHash<QString, std::vector<qsizetype>> byName, byStem;
    for (qsizetype i = 0; i < qsizetype(candidates.size()); ++i) {
        const RelinkCandidate& c = candidates[size_t(i)];
        byName[c.name].push_back(i);
        if (c.stem.size() > 3)
            byStem[c.stem].push_back(i);
    }

    std::vector<std::tuple<QUuid, QString, QString>> pairs;
    for (const RelinkTrack& track : tracks) {
        if (!track.path)
            continue;
        const auto it = byName.constFind(fileNameKey(*track.path));
        if (it == byName.cend())
            continue;
        for (const qsizetype i : *it) {
            if (!inUse.contains(candidates[size_t(i)].key))
                pairs.emplace_back(track.id, *track.path, candidates[size_t(i)].path);
        }
    }

    RelinkDraft draft;
    draft.move = detectMove(pairs);
    draft.scanned = int(candidates.size());
    for (const RelinkTrack& track : tracks) {
        RelinkDraft::Item item{track, {}, false};
        QSet<QString> taken;
        bool usedElsewhere = false;
        auto collect = [&](const std::vector<qsizetype>& positions, std::vector<QString>& into) {
            for (const qsizetype i : positions) {
                const RelinkCandidate& c = candidates[size_t(i)];
                if (inUse.contains(c.key)) {
                    usedElsewhere = true;
                } else if (!taken.contains(c.key)) {
                    taken.insert(c.key);
                    into.push_back(c.path);
                }
            }
        };

        if (draft.move && track.path) {
            if (const auto rewritten = draft.move->rewrite(*track.path); rewritten && QFileInfo::exists(*rewritten)) {
                const QString key = pathKey(*rewritten);
                if (inUse.contains(key)) {
                    usedElsewhere = true;
                } else if (!taken.contains(key)) {
                    taken.insert(key);
                    item.tiers.push_back({RelinkPlan::Reason::movedFolder, {*rewritten}});
                }
            }
        }
        if (track.path) {
            std::vector<QString> paths;
            if (const auto it = byName.constFind(fileNameKey(*track.path)); it != byName.cend())
                collect(*it, paths);
            if (!paths.empty())
                item.tiers.push_back({RelinkPlan::Reason::sameName, std::move(paths)});
        }
        {
            QStringList stems(track.stems.cbegin(), track.stems.cend());
            std::sort(stems.begin(), stems.end());
            std::vector<qsizetype> positions;
            for (const QString& stem : stems) {
                if (const auto it = byStem.constFind(stem); it != byStem.cend())
                    positions.insert(positions.end(), it->begin(), it->end());
            }
            std::vector<QString> paths;
            collect(positions, paths);
            if (!paths.empty())
                item.tiers.push_back({RelinkPlan::Reason::similarName, std::move(paths)});
        }
        item.blocked = usedElsewhere && item.tiers.empty();
        draft.items.push_back(std::move(item));
    }
    return draft;
}

// ---------------------------------------------------------------- measuring and the plan

std::optional<double> LibraryRelink::measureDuration(const QString& path) {
    if (const auto decoder = AudioFileDecoder::open(path)) {
        const double rate = (*decoder)->sampleRate();
        const auto frames = (*decoder)->frameLength();
        if (rate > 0 && frames >= 1)
            return double(frames) / rate;
    }
    if (QFileInfo(path).suffix().toLower() == QLatin1StringView("mp3")) {
        if (const auto identity = computeAudioIdentity(path); identity && identity->isValid())
            return identity->duration;
    }
    return std::nullopt;
}

void LibraryRelink::checkDurationAt(qsizetype index, DurationCheck& state) {
    if (state.stop && state.stop->isStopped())
        return;
    const QString& path = state.paths[size_t(index)];
    const std::optional<double> length = state.measure(path);
    int completed = 0;
    {
        const std::lock_guard guard(state.lock);
        if (length)
            state.lengths.insert(path, *length);
        completed = ++state.completed;
    }
    if (state.progress && (completed == int(state.paths.size()) || completed % 20 == 0))
        state.progress(completed);
}

std::optional<QString> LibraryRelink::closestByFolder(const std::vector<QString>& paths, const QString& oldPath) {
    const QStringList old = components(standardizedPath(oldPath));
    int best = -1;
    std::optional<QString> result;
    bool tie = false;
    for (const QString& path : paths) {
        const int score = trailingMatch(old, components(standardizedPath(path)));
        if (score > best) {
            best = score;
            result = path;
            tie = false;
        } else if (score == best) {
            tie = true;
        }
    }
    if (best < 2 || tie)
        return std::nullopt;
    return result;
}

std::vector<QString> LibraryRelink::sortPaths(std::vector<QString> paths) {
    const QCollator& collator = TextFolding::listCollator();
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return paths;
}

RelinkPlan LibraryRelink::plan(const RelinkDraft& draft, const QString& folder, const DurationLookup& durationOf,
                               const IdentityLookup& identityOf) {
    using Status = RelinkPlan::Status;
    using Reason = RelinkPlan::Reason;
    RelinkPlan plan{folder, draft.scanned, std::nullopt, {}};
    for (const RelinkDraft::Item& item : draft.items) {
        const RelinkTrack& track = item.track;
        RelinkPlan::Entry entry{track.id, track.title, track.artist, track.path, Status::notFound,
                                item.blocked ? Reason::inUse : Reason::noMatch, std::nullopt, {}, std::nullopt, false};
        const bool knownLength = track.duration && *track.duration > 0;
        const bool validIdentity = track.identity && track.identity->isValid();
        bool mismatch = false;
        bool settled = false;
        for (const RelinkDraft::Tier& tier : item.tiers) {
            std::vector<QString> fitting, unchecked;
            for (const QString& path : tier.paths) {
                if (!knownLength) {
                    unchecked.push_back(path);
                    continue;
                }
                const auto length = durationOf(path);
                if (!length)
                    unchecked.push_back(path);
                else if (std::abs(*length - *track.duration) > 1.0)
                    mismatch = true;
                else
                    fitting.push_back(path);
            }
            const bool verified = !fitting.empty();
            std::vector<QString> list = verified ? fitting
                                        : tier.reason == Reason::similarName ? std::vector<QString>{}
                                                                             : unchecked;
            if (list.empty())
                continue;
            settled = true;
            entry.reason = tier.reason;
            entry.verified = verified;
            if (list.size() == 1) {
                entry.status = Status::found;
                entry.target = list.front();
                break;
            }
            if (validIdentity) {
                std::vector<std::pair<QString, AudioIdentity>> same;
                for (const QString& path : list) {
                    if (!path.toLower().endsWith(QLatin1StringView(".mp3")))
                        continue;
                    if (const auto identity = identityOf(path); identity && identity->sha256 == track.identity->sha256)
                        same.emplace_back(path, *identity);
                }
                if (same.size() == 1) {
                    entry.status = Status::found;
                    entry.reason = Reason::sameAudio;
                    entry.target = same.front().first;
                    entry.identity = same.front().second;
                    break;
                }
            }
            if (track.path) {
                if (const auto closest = closestByFolder(list, *track.path)) {
                    entry.status = Status::found;
                    entry.target = closest;
                    break;
                }
            }
            entry.status = Status::ambiguous;
            entry.options = sortPaths(list);
            break;
        }
        if (!settled && mismatch)
            entry.reason = Reason::otherLength;
        plan.entries.push_back(std::move(entry));
    }

    // A file proposed for two tracks of different recorded paths is the user's choice.
    auto claimant = [](const RelinkPlan::Entry& e) {
        return e.oldPath ? pathKey(*e.oldPath) : e.id.toString(QUuid::WithoutBraces);
    };
    QHash<QString, QSet<QString>> claimants;
    for (const auto& e : plan.entries) {
        if (e.status == Status::found)
            claimants[pathKey(*e.target)].insert(claimant(e));
    }
    int moved = 0;
    for (auto& e : plan.entries) {
        if (e.status == Status::found && claimants.value(pathKey(*e.target)).size() > 1) {
            e.status = Status::ambiguous;
            e.reason = Reason::sharedTarget;
            e.options = {*e.target};
            e.target.reset();
        }
        if (e.status == Status::found && e.reason == Reason::movedFolder)
            ++moved;
    }
    if (draft.move && moved >= 2)
        plan.move = RelinkPlan::Move{draft.move->from, draft.move->to, moved};
    return plan;
}

}  // namespace marovelle
