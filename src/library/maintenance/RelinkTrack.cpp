#include "library/maintenance/RelinkTrack.h"

#include "library/maintenance/LibraryRelink.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

RelinkTrack RelinkTrack::fromJob(const Job& job) {
    RelinkTrack track{job.id, job.title, job.displayArtist(), job.duration, job.outputPath, job.audioIdentity, {}};
    QStringList keys{LibraryRelink::nameKey(job.title, false)};
    if (job.outputPath)
        keys.append(LibraryRelink::nameKey(job.outputPath->section(u'/', -1), true));
    if (track.artist)
        keys.append(LibraryRelink::nameKey(*track.artist + u' ' + job.title, false));
    for (const auto& tags : {job.tags, job.importedTags}) {
        if (!tags || tags->title.isEmpty())
            continue;
        keys.append(LibraryRelink::nameKey(tags->title, false));
        if (!tags->artist.isEmpty())
            keys.append(LibraryRelink::nameKey(tags->artist + u' ' + tags->title, false));
    }
    for (const QString& key : keys) {
        if (characterCount(key) > 3)
            track.stems.insert(key);
    }
    return track;
}

}  // namespace marovelle
