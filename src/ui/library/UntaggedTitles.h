#pragma once

#include "library/model/Job.h"
#include "library/model/JobList.h"

namespace marovelle {

// Finished MP3 titles that still carry no usable artist, or a title that looks like a file
// name or a download label: what the import bar offers to smart tagging.
struct UntaggedTitles {
    // The tags in force: the user's, else those read at import, else none.
    static const TrackTagValues* effectiveTags(const Job& job);
    static QString effectiveTitle(const Job& job);
    // The tags' artist even when empty; without tags the record's artist, else its channel.
    static QString effectiveArtist(const Job& job);
    static bool isUntagged(const Job& job);
    // Any thread: works on its own copy of the list.
    static int count(const JobList& jobs);
};

}  // namespace marovelle
