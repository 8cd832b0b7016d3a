#include "library/formats/RekordboxImportPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace marovelle {

QString RekordboxImportPlan::pathKey(const QString& path) {
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

RekordboxImportPlan RekordboxImportPlan::make(const std::vector<RekordboxLibrary::Track>& tracks,
                                              const std::vector<Job>& jobs) {
    QHash<QString, QUuid> known;
    for (const Job& job : jobs) {
        if (job.state.kind == Job::State::cancelled || job.state.kind == Job::State::failed)
            continue;
        // An import is known by where it came from as well as by its file in the library.
        if (job.isImport)
            known.insert(pathKey(job.url), job.id);
        if (job.outputPath)
            known.insert(pathKey(*job.outputPath), job.id);
    }

    RekordboxImportPlan plan;
    QSet<QString> taken;
    for (const auto& track : tracks) {
        if (!track.location) {
            plan.missing.push_back(track);
            continue;
        }
        const QString key = pathKey(*track.location);
        if (const auto found = known.constFind(key); found != known.constEnd()) {
            plan.matched.push_back({*found, track});
        } else if (taken.contains(key)) {
            continue;  // the same file under another TrackID: imported once
        } else if (QFileInfo::exists(*track.location)) {
            taken.insert(key);
            plan.toImport.push_back(track);
        } else {
            plan.missing.push_back(track);
        }
    }
    return plan;
}

}  // namespace marovelle
