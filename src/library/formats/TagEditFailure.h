#pragma once

#include <QString>

namespace marovelle {

// Why reading or saving a file's tags was refused: a finished text for the user. File-system
// errors arrive here with the system's own description.
struct TagEditFailure {
    QString message;

    QString description() const { return message; }
    bool operator==(const TagEditFailure&) const = default;
};

}  // namespace marovelle
