#include "library/formats/AudioFileCollection.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace marovelle {

namespace {

QString lowerExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

bool isPackage(const QFileInfo& folder) {
    return folder.suffix().compare(QLatin1StringView("app"), Qt::CaseInsensitive) == 0;
}

void walk(const QString& folder, qsizetype limit, const std::function<bool()>& isCancelled, QStringList& found,
          bool& stopped) {
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (!stopped && entries.hasNext()) {
        entries.next();
        if ((isCancelled && isCancelled()) || found.size() >= limit) {
            stopped = true;
            return;
        }
        const QFileInfo info = entries.fileInfo();
        if (info.fileName().startsWith(u'.'))
            continue;
        if (info.isDir() && !info.isSymLink()) {
            if (!isPackage(info))
                walk(info.filePath(), limit, isCancelled, found, stopped);
            continue;
        }
        if (!importableAudioExtensions().contains(lowerExtension(info.fileName())))
            continue;
        if (info.isFile() && !info.isSymLink())
            found.append(info.filePath());
    }
}

}  // namespace

int comparePathsNaturally(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            qsizetype startA = i, startB = j;
            while (startA + 1 < endA && a.at(startA) == u'0')
                ++startA;
            while (startB + 1 < endB && b.at(startB) == u'0')
                ++startB;
            const QStringView runA = QStringView(a).mid(startA, endA - startA);
            const QStringView runB = QStringView(b).mid(startB, endB - startB);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int c = runA.compare(runB))
                return c;
            i = endA;
            j = endB;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

const QSet<QString>& importableAudioExtensions() {
    static const QSet<QString> extensions{
        QStringLiteral("mp3"), QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("wav"),
        QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("flac"), QStringLiteral("alac"),
        QStringLiteral("opus"), QStringLiteral("ogg"), QStringLiteral("wma"),  QStringLiteral("mp4"),
        QStringLiteral("caf")};
    return extensions;
}

QStringList collectAudioFiles(const QString& path, qsizetype limit, const std::function<bool()>& isCancelled) {
    const QFileInfo root(path);
    if (!root.exists())
        return {};
    if (!root.isDir()) {
        if (importableAudioExtensions().contains(lowerExtension(root.fileName())))
            return {path};
        return {};
    }
    QStringList found;
    bool stopped = false;
    walk(root.filePath(), limit, isCancelled, found, stopped);

    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return comparePathsNaturally(a, b) < 0; });
    return found;
}

}  // namespace marovelle
