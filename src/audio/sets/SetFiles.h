#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "audio/sets/SetLog.h"

namespace marovelle {

// The tracklist ("txt") and the CUE sheet ("cue") beside a finished recording, from the
// log cut at the recording's start. The files written, the text file first; nothing when
// no track falls in the recording. Write errors are swallowed: the recording matters more.
QStringList writeSetFiles(const QString& recording, const SetLog& log, const QDateTime& start,
                          const QString& performer);

}  // namespace marovelle
