#include "b2b/protocol/B2BCommand.h"

#include "library/model/Coding.h"

namespace marovelle {

using namespace Qt::Literals::StringLiterals;

B2BCommand B2BCommand::fromJson(const QJsonValue& v, const B2BExactNumbers& at) {
    const coding::Reader r(v);
    B2BCommand c;
    c.epoch = r.required<QUuid>("epoch"_L1);
    c.sequence = at.requiredUInt64(r, "sequence"_L1);
    c.revision = at.requiredUInt64(r, "revision"_L1);
    c.generation = r.optional<QUuid>("generation"_L1);
    c.action = r.required<B2BAction>("action"_L1);
    c.generations = r.required<std::map<QString, QUuid>>("generations"_L1);
    return c;
}

QJsonValue B2BCommand::toJson(const B2BExactNumbers& at) const {
    coding::Writer w;
    w.put("epoch"_L1, epoch);
    at.putUInt64(w, "sequence"_L1, sequence);
    at.putUInt64(w, "revision"_L1, revision);
    w.putIfPresent("generation"_L1, generation);
    w.put("action"_L1, action);
    w.put("generations"_L1, generations);
    return w;
}

}  // namespace marovelle
