#include "audio/sets/SetFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace marovelle {

namespace {

bool writeText(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

QStringList writeSetFiles(const QString& recording, const SetLog& log, const QDateTime& start,
                          const QString& performer) {
    const SetLog cut = log.trimmed(start);
    if (cut.entries.empty())
        return {};
    const QFileInfo info(recording);
    const QString setName = info.completeBaseName();
    const QString base = info.dir().filePath(setName);
    QStringList written;
    const QString textPath = base + QStringLiteral(".txt");
    if (writeText(textPath, setName + QStringLiteral("\n\n") + cut.tracklistText(start, true, true) + u'\n'))
        written << textPath;
    const QString cuePath = base + QStringLiteral(".cue");
    if (writeText(cuePath, cut.cueSheet(info.fileName(), setName, performer, start)))
        written << cuePath;
    return written;
}

}  // namespace marovelle
