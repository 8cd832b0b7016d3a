#include "b2b/protocol/B2BCommandGate.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

bool B2BCommandGate::admit(const B2BCommand& command, const std::optional<QUuid>& hostGeneration, double now) {
    if (command.epoch != epoch)
        return false;
    if (command.sequence <= sequence)
        return false;
    // Kept even when a later test refuses, so a replay of this sequence is refused at once.
    sequence = command.sequence;

    if (!command.action.isValid())
        return false;

    const auto sent = revisions.find(command.revision);
    if (sent == revisions.end())
        return false;
    const double age = now - sent->second;
    if (!(age >= 0 && age <= revisionWindow))  // NaN fails here
        return false;

    if (command.action.side && command.generation != hostGeneration)
        return false;

    const double elapsed = std::max(0.0, now - refill);
    tokens = std::min(tokens + bucketSize * elapsed, bucketSize);
    refill = now;
    if (!(tokens >= 1))
        return false;
    tokens -= 1;

    return keysFree({command.action.parameterKey()}, now);
}

bool B2BCommandGate::keysFree(const QStringList& keys, double now) const {
    for (const QString& key : keys) {
        const auto blocked = localUntil.find(key);
        if (blocked != localUntil.end() && blocked->second > now)
            return false;
    }
    return true;
}

void B2BCommandGate::recordSnapshot(quint64 revision, double now) {
    revisions[revision] = now;
    std::erase_if(revisions, [now](const auto& entry) { return !(now - entry.second < revisionWindow); });
}

void B2BCommandGate::recordLocalAction(const B2BAction& action, double now) {
    localUntil[action.parameterKey()] = now + localHold;
}

}  // namespace marovelle
