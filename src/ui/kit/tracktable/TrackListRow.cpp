#include "ui/kit/tracktable/TrackListRow.h"

#include <cmath>

#include "audio/engine/companions/MusicalKey.h"
#include "library/model/Formatting.h"
#include "ui/kit/MusicalKeyColor.h"

namespace marovelle {

namespace {

// "%.1f" with a point under every locale, without the cost of a formatted print.
QString oneDecimal(double value) {
    if (!std::isfinite(value) || std::abs(value) >= 1e9)
        return QString::asprintf("%.1f", value);
    const long long tenths = std::llround(std::abs(value) * 10);
    QString text = QString::number(tenths / 10) + u'.' + QChar(u'0' + int(tenths % 10));
    if (value < 0 && tenths != 0)
        text.prepend(u'-');
    return text;
}

}  // namespace

TrackListRow TrackListRow::make(const Job& job, const Match& match, const Note& note,
                                const QSet<TrackDetailColumn::Value>& detailColumns) {
    TrackListRow row;
    row.id = job.id;
    row.title = job.title;
    row.artist = job.displayArtist();
    if (job.analysis) {
        if (job.analysis->key && *job.analysis->key >= 0 && *job.analysis->key <= 23) {
            const int key = int(*job.analysis->key);
            row.key = MusicalKey{key}.camelot();
            row.keyColor = musicalKeyColor(key);
        }
        if (job.analysis->bpm)
            row.bpm = oneDecimal(*job.analysis->bpm);
    }
    if (job.duration) {
        row.seconds = job.duration;
        if (*job.duration > 0)
            row.duration = formatPlaytime(*job.duration);
    }
    if (!job.fileMissing && job.outputPath)
        row.audioPath = job.outputPath;
    row.match = match ? match(job) : TrackBrowserMatch::none;
    if (note)
        row.note = note(job);
    row.artwork = job.thumbnailURL;
    if (job.rating && *job.rating >= 1 && *job.rating <= 6)
        row.rating = job.rating;
    for (TrackDetailColumn::Value v : TrackDetailColumn::allCases)
        if (detailColumns.contains(v))
            row.details[size_t(v)] = TrackDetailColumn::text(v, job);
    return row;
}

}  // namespace marovelle
