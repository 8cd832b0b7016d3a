#pragma once

#include <QString>

namespace marovelle {

// How the library page lays out its tracks; stored as "table" or "cards".
class LibraryViewMode {
public:
    enum Value { table, cards };

    static QString rawValue(Value v) { return v == cards ? QStringLiteral("cards") : QStringLiteral("table"); }
    // Anything but exactly "cards" is the table.
    static Value fromStored(const QString& raw) { return raw == u"cards" ? cards : table; }
};

}  // namespace marovelle
