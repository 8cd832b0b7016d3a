#pragma once

#include <QString>

namespace marovelle {

// An audio file found by the relink scan, with its keys computed once.
struct RelinkCandidate {
    QString path;  // standardised
    QString key;   // path key
    QString name;  // file-name key
    QString stem;  // name key of the file name without extension

    static RelinkCandidate fromPath(const QString& standardisedPath);
    bool operator==(const RelinkCandidate&) const = default;
};

}  // namespace marovelle
