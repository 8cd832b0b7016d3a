#include "ui/kit/tracktable/TrackListRow.h"

#include <array>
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
    const long long rounded = std::llround(std::abs(value) * 10);
    long long tenths = rounded;
    char text[16];
    char* end = text + sizeof text;
    char* at = end;
    *--at = char('0' + tenths % 10);
    *--at = '.';
    tenths /= 10;
    do {
        *--at = char('0' + tenths % 10);
        tenths /= 10;
    } while (tenths > 0);
    if (value < 0 && rounded != 0)
        *--at = '-';
    return QString::fromLatin1(at, end - at);
}

// The 24 keys' Camelot codes and colours, made once: every row of a long list shares them.
struct KeyLook {
    std::array<QString, 24> code;
    std::array<QColor, 24> colour;
    KeyLook() {
        for (int key = 0; key < 24; ++key) {
            code[size_t(key)] = MusicalKey{key}.camelot();
            colour[size_t(key)] = musicalKeyColor(key);
        }
    }
};

}  // namespace

std::vector<TrackDetailColumn::Value> TrackListRow::requested(const QSet<TrackDetailColumn::Value>& detailColumns) {
    std::vector<TrackDetailColumn::Value> columns;
    for (TrackDetailColumn::Value v : TrackDetailColumn::allCases)
        if (detailColumns.contains(v))
            columns.push_back(v);
    return columns;
}

TrackListRow TrackListRow::make(const Job& job, const Match& match, const Note& note,
                                const std::vector<TrackDetailColumn::Value>& detailColumns) {
    TrackListRow row;
    row.id = job.id;
    row.title = job.title;
    row.artist = job.displayArtist();
    if (job.analysis) {
        if (keyed(job)) {
            static const KeyLook keys;
            const auto key = size_t(*job.analysis->key);
            row.key = keys.code[key];
            row.keyColor = keys.colour[key];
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
    if (rated(job))
        row.rating = job.rating;
    for (TrackDetailColumn::Value v : detailColumns)
        row.details[size_t(v)] = TrackDetailColumn::text(v, job);
    return row;
}

}  // namespace marovelle
