#include "audio/sets/TrackLine.h"

#include <QStringList>

namespace marovelle {

QString trackLine(const std::optional<QString>& artist, const QString& title) {
    QStringList parts;
    if (artist && !artist->isEmpty())
        parts << *artist;
    if (!title.isEmpty())
        parts << title;
    return parts.join(QStringLiteral(" \u2013 "));
}

}  // namespace marovelle
