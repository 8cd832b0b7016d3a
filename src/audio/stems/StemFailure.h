#pragma once

#include <QString>

namespace marovelle {

// Why stems could not be loaded, prepared or exported: a finished text for the user.
struct StemFailure {
    QString message;
    // The user stopped the work; nothing to report.
    bool cancelled = false;

    QString description() const { return message; }
    bool operator==(const StemFailure&) const = default;
};

}  // namespace marovelle
