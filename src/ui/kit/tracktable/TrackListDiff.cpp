#include "ui/kit/tracktable/TrackListDiff.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace marovelle {

namespace {

bool unique(const std::vector<QUuid>& ids, QSet<QUuid>& set) {
    set.reserve(qsizetype(ids.size()));
    for (const QUuid& id : ids) {
        if (set.contains(id))
            return false;
        set.insert(id);
    }
    return true;
}

}  // namespace

TrackListDiff TrackListDiff::between(const std::vector<QUuid>& before, const std::vector<QUuid>& after) {
    TrackListDiff diff;
    if (before == after)
        return diff;
    // All new or all gone: one range, whatever repeats.
    if (before.empty() || after.empty()) {
        const bool insert = before.empty();
        diff.steps.push_back({insert ? Kind::insert : Kind::remove, 0, int((insert ? after : before).size()) - 1, 0});
        return diff;
    }
    QSet<QUuid> oldSet, newSet;
    if (!unique(before, oldSet) || !unique(after, newSet)) {
        diff.reset = true;
        return diff;
    }

    // Removals, last range first so that earlier indices hold.
    std::vector<QUuid> current;
    current.reserve(before.size());
    for (int i = int(before.size()) - 1; i >= 0;) {
        if (newSet.contains(before[size_t(i)])) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !newSet.contains(before[size_t(i)]))
            --i;
        diff.steps.push_back({Kind::remove, i + 1, last, 0});
    }
    for (const QUuid& id : before)
        if (newSet.contains(id))
            current.push_back(id);

    // Moves: bring each out-of-place id forward with as long a run as follows it.
    std::vector<QUuid> target;
    target.reserve(after.size());
    for (const QUuid& id : after)
        if (oldSet.contains(id))
            target.push_back(id);
    int moves = 0;
    const int count = int(current.size());
    for (int k = 0; k < count; ++k) {
        if (current[size_t(k)] == target[size_t(k)])
            continue;
        if (++moves > moveLimit) {
            diff.steps.clear();
            diff.reset = true;
            return diff;
        }
        const int p = int(std::find(current.begin() + k, current.end(), target[size_t(k)]) - current.begin());
        int length = 1;
        while (p + length < count && k + length < count && current[size_t(p + length)] == target[size_t(k + length)])
            ++length;
        diff.steps.push_back({Kind::move, p, p + length - 1, k});
        std::rotate(current.begin() + k, current.begin() + p, current.begin() + p + length);
    }

    // Insertions in ascending order: each range lands at its final place.
    for (int i = 0; i < int(after.size());) {
        if (oldSet.contains(after[size_t(i)])) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < int(after.size()) && !oldSet.contains(after[size_t(i)]))
            ++i;
        diff.steps.push_back({Kind::insert, first, i - 1, 0});
    }
    return diff;
}

std::vector<QUuid> TrackListDiff::applied(std::vector<QUuid> list, const TrackListDiff& diff,
                                          const std::vector<QUuid>& after) {
    if (diff.reset)
        return after;
    for (const Step& step : diff.steps) {
        switch (step.kind) {
        case Kind::remove: list.erase(list.begin() + step.first, list.begin() + step.last + 1); break;
        case Kind::move:
            std::rotate(list.begin() + step.destination, list.begin() + step.first, list.begin() + step.last + 1);
            break;
        case Kind::insert:
            list.insert(list.begin() + step.first, after.begin() + step.first, after.begin() + step.last + 1);
            break;
        }
    }
    return list;
}

}  // namespace marovelle
