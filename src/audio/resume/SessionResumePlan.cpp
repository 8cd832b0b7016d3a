#include "audio/resume/SessionResumePlan.h"

#include <QSet>

#include <algorithm>

namespace marovelle {

SessionSnapshot::Label SessionResumePlan::label(const QUuid& id, const SessionSnapshot::Label& saved,
                                                const SessionTrackLookup& lookup) {
    const auto found = lookup.find(id);
    if (found.kind == SessionTrackLookup::Found::playable)
        return {found.track->title, found.track->subtitle};
    return saved;
}

std::optional<SessionResumePlan::StartPoint> SessionResumePlan::startPoint(const SessionSnapshot::PlayerPart& part,
                                                                           const SessionTrackLookup& lookup) {
    const auto at = std::find(part.order.begin(), part.order.end(), part.current);
    const std::optional<qsizetype> i = at != part.order.end() ? std::optional(qsizetype(at - part.order.begin())) : std::nullopt;
    if (const auto current = lookup.find(part.current); current.kind == SessionTrackLookup::Found::playable)
        return StartPoint{i.value_or(-1), *current.track, part.position};
    const qsizetype n = qsizetype(part.order.size());
    const qsizetype s = i ? *i + 1 : 0;
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype p = (s + k) % n;
        if (i && p == *i)
            continue;
        if (const auto found = lookup.find(part.order[size_t(p)]); found.kind == SessionTrackLookup::Found::playable)
            return StartPoint{p, *found.track, 0};
    }
    for (const QUuid& id : part.queue) {
        if (const auto found = lookup.find(id); found.kind == SessionTrackLookup::Found::playable)
            return StartPoint{-1, *found.track, 0};
    }
    return std::nullopt;
}

SessionResumePlan SessionResumePlan::make(const SessionSnapshot& snapshot, const SessionTrackLookup& lookup) {
    SessionResumePlan plan;
    plan.snapshot = snapshot;
    std::vector<QUuid> referenced;
    if (snapshot.mode == SessionSnapshot::Mode::player) {
        if (!snapshot.player)
            return plan;
        const auto& part = *snapshot.player;
        plan.lines.push_back({std::nullopt, label(part.current, part.label, lookup)});
        referenced.push_back(part.current);
        referenced.insert(referenced.end(), part.queue.begin(), part.queue.end());
        referenced.insert(referenced.end(), part.order.begin(), part.order.end());
        const auto start = startPoint(part, lookup);
        plan.canResume = start.has_value();
        plan.currentMissing = !lookup.isPlayable(part.current);
        if (start) {
            const qsizetype from = start->index + 1;
            plan.upcoming = int(std::count_if(part.order.begin() + std::min<qsizetype>(from, qsizetype(part.order.size())),
                                              part.order.end(), [&](const QUuid& id) { return lookup.isPlayable(id); }));
        }
    } else {
        std::vector<const SessionSnapshot::DeckPart*> considered;
        if (snapshot.mode == SessionSnapshot::Mode::party) {
            if (const auto* active = snapshot.activeDeck())
                considered.push_back(active);
        } else {
            for (const auto& d : snapshot.decks)
                considered.push_back(&d);
        }
        for (const auto* d : considered)
            plan.lines.push_back({d->side, label(d->track, d->label, lookup)});
        for (const auto& d : snapshot.decks)
            referenced.push_back(d.track);
        if (snapshot.autoDJ)
            referenced.insert(referenced.end(), snapshot.autoDJ->upNext.begin(), snapshot.autoDJ->upNext.end());
        const int p = int(std::count_if(considered.begin(), considered.end(), [&](const auto* d) { return lookup.isPlayable(d->track); }));
        plan.currentMissing = !considered.empty() && p < int(considered.size());
        const int u = snapshot.autoDJ ? int(std::count_if(snapshot.autoDJ->upNext.begin(), snapshot.autoDJ->upNext.end(),
                                                           [&](const QUuid& id) { return lookup.isPlayable(id); }))
                                      : 0;
        if (snapshot.mode == SessionSnapshot::Mode::party) {
            plan.canResume = p > 0 || u > 0;
            plan.upcoming = p == 0 ? std::max(0, u - 1) : u;
        } else {
            plan.canResume = p > 0;
        }
    }
    QSet<QUuid> seen;
    for (const QUuid& id : referenced) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const auto kind = lookup.find(id).kind;
        if (kind == SessionTrackLookup::Found::fileMissing) {
            ++plan.missing;
            ++plan.relinkable;
        } else if (kind == SessionTrackLookup::Found::gone) {
            ++plan.missing;
        }
    }
    return plan;
}

std::optional<double> SessionResumePlan::resumePosition() const {
    if (currentMissing)
        return std::nullopt;
    std::optional<double> position;
    if (snapshot.mode == SessionSnapshot::Mode::player && snapshot.player)
        position = snapshot.player->position;
    else if (snapshot.mode == SessionSnapshot::Mode::party && snapshot.activeDeck())
        position = snapshot.activeDeck()->position;
    if (!position || *position < 1.0)
        return std::nullopt;
    return position;
}

}  // namespace marovelle
