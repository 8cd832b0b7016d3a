#pragma once

// A data folder with a generated "library.json" in its steady state: every track analysed,
// every grid of the current detection, and every track's file present (empty), so that a
// load finds the files and the store's walks see a library as it is in use.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include "LibraryGenerator.h"
#include "library/model/Coding.h"
#include "library/store/AnalysisScheduler.h"

namespace marovelle::bench {

struct LibraryFolder {
    QString path;  // of "library.json"
    qint64 bytes = 0;
    double encodeMs = 0;

    // Writes the library and its files below `folder`.
    static LibraryFolder write(const QString& folder, int tracks, int playlists) {
        LibrarySnapshot snapshot = LibraryGenerator(20240501).snapshot(tracks, playlists);
        JobList::Draft jobs(snapshot.jobs);
        for (size_t i = 0; i < jobs.size(); ++i) {
            Job& j = jobs.edit(i);
            DJMemory memory = j.dj.value_or(DJMemory{});
            memory.gridOffset = memory.gridOffset.value_or(0.1);
            memory.gridAnalysisVersion = AnalysisScheduler::currentGridAnalysisVersion;
            j.dj = memory;
            const QString subfolder = QDir(folder).filePath(QStringLiteral("Musik/%1").arg(i / 500));
            if (i % 500 == 0)
                QDir().mkpath(subfolder);
            j.outputPath = QDir(subfolder).filePath(QStringLiteral("%1.mp3").arg(i));
            j.url = *j.outputPath;
            QFile file(*j.outputPath);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(*j.outputPath));
        }
        snapshot.jobs = std::move(jobs).finish();
        snapshot.preparationAccounts.reset();

        LibraryFolder out;
        QElapsedTimer timer;
        timer.start();
        const QByteArray data = compactJson(snapshot.toJson());
        out.encodeMs = double(timer.nsecsElapsed()) / 1e6;
        out.bytes = data.size();
        out.path = QDir(folder).filePath(QStringLiteral("library.json"));
        QFile f(out.path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(out.path));
        return out;
    }
};

}  // namespace marovelle::bench
