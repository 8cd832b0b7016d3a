#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <optional>

#include "b2b/protocol/B2BCommand.h"

namespace marovelle {

// The host's admission of guest commands for one admitted guest. Every time is seconds of
// the host session's monotonic clock, passed in by the caller; the guest's clock never enters.
struct B2BCommandGate {
    static constexpr double bucketSize = 400;     // tokens, also the refill per second
    static constexpr double revisionWindow = 0.35; // seconds a sent revision stays acceptable
    static constexpr double localHold = 0.8;       // seconds a host touch blocks its key

    QUuid epoch = QUuid::createUuid();
    quint64 sequence = 0;                  // highest command sequence seen
    std::map<quint64, double> revisions;   // revision -> time it left the host
    std::map<QString, double> localUntil;  // parameter key -> blocked until
    double tokens = bucketSize;
    double refill = 0;

    B2BCommandGate() = default;
    explicit B2BCommandGate(const QUuid& epoch) : epoch(epoch) {}

    // `hostGeneration`: the generation of the host deck named by the action's side (absent
    // without side or deck). True when admitted; a refusal keeps no reason.
    bool admit(const B2BCommand& command, const std::optional<QUuid>& hostGeneration, double now);
    // True when none of the keys is blocked at `now`.
    bool keysFree(const QStringList& keys, double now) const;

    // The session's two changes: a snapshot with `revision` sent at `now` (older entries than
    // the window are pruned), and an action the host's own user made.
    void recordSnapshot(quint64 revision, double now);
    void recordLocalAction(const B2BAction& action, double now);

    bool operator==(const B2BCommandGate&) const = default;
};

}  // namespace marovelle
