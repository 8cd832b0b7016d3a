#pragma once

#include <QString>

namespace marovelle {

// The add-in system's error: one text for the user, already in the interface language.
struct AddInFailure {
    QString message;

    bool operator==(const AddInFailure&) const = default;
};

}  // namespace marovelle
