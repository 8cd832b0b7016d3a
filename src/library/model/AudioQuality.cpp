#include "library/model/AudioQuality.h"

namespace marovelle {

QString AudioQuality::rawValue() const {
    switch (value) {
    case best: return QStringLiteral("0");
    case k320: return QStringLiteral("320K");
    case k256: return QStringLiteral("256K");
    case k192: return QStringLiteral("192K");
    case k128: return QStringLiteral("128K");
    }
    return {};
}

std::optional<AudioQuality> AudioQuality::fromRaw(const QString& raw) {
    for (AudioQuality q : all()) {
        if (q.rawValue() == raw)
            return q;
    }
    return std::nullopt;
}

}  // namespace marovelle
