#include "library/model/Appearance.h"

namespace marovelle {

QString Appearance::rawValue() const {
    switch (value) {
    case system: return QStringLiteral("system");
    case light: return QStringLiteral("light");
    case dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<Appearance> Appearance::fromRaw(const QString& raw) {
    for (Appearance a : all()) {
        if (a.rawValue() == raw)
            return a;
    }
    return std::nullopt;
}

}  // namespace marovelle
