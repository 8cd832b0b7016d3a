#pragma once

#include <QString>

namespace marovelle {

// The add-in system's error: one text for the user, already in the interface language.
struct AddInFailure {
    QString message;
    // The run was cancelled (by its caller or through the manager); not a fault to show.
    bool cancelled = false;

    // The cancellation error of a run.
    static AddInFailure cancellation();

    bool operator==(const AddInFailure&) const = default;
};

}  // namespace marovelle
