#pragma once

#include <QString>

namespace marovelle {

// Row density of the track list; stored as its raw name (the case name).
class TrackDensity {
public:
    enum Value { comfortable, tight, list };

    static QString rawValue(Value v) {
        switch (v) {
            case tight: return QStringLiteral("tight");
            case list: return QStringLiteral("list");
            case comfortable: break;
        }
        return QStringLiteral("comfortable");
    }
    // Anything that is not exactly "tight" or "list" is comfortable.
    static Value fromStored(const QString& raw) {
        if (raw == u"tight")
            return tight;
        if (raw == u"list")
            return list;
        return comfortable;
    }
};

}  // namespace marovelle
