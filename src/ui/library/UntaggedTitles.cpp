#include "ui/library/UntaggedTitles.h"

#include <QFileInfo>

#include "library/formats/SmartTagging.h"

namespace marovelle {

const TrackTagValues* UntaggedTitles::effectiveTags(const Job& job) {
    if (job.tags)
        return &*job.tags;
    if (job.importedTags)
        return &*job.importedTags;
    return nullptr;
}

QString UntaggedTitles::effectiveTitle(const Job& job) {
    const TrackTagValues* tags = effectiveTags(job);
    return tags ? tags->title : job.title;
}

QString UntaggedTitles::effectiveArtist(const Job& job) {
    if (const TrackTagValues* tags = effectiveTags(job))
        return tags->artist;
    if (job.artist && !job.artist->isEmpty())
        return *job.artist;
    if (job.channel && !job.channel->isEmpty())
        return *job.channel;
    return {};
}

bool UntaggedTitles::isUntagged(const Job& job) {
    if (job.state.kind != Job::State::done || job.fileMissing || !job.outputPath)
        return false;
    if (QFileInfo(*job.outputPath).suffix().toLower() != u"mp3")
        return false;
    const QString artist = effectiveArtist(job);
    return artist.trimmed().isEmpty() || SmartTagging::needsReview(effectiveTitle(job), artist, *job.outputPath);
}

int UntaggedTitles::count(const JobList& jobs) {
    int n = 0;
    for (const Job& job : jobs)
        n += isUntagged(job) ? 1 : 0;
    return n;
}

}  // namespace marovelle
