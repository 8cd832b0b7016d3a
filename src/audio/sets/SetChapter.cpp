#include "audio/sets/SetChapter.h"

#include "audio/sets/TrackLine.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace marovelle {

std::optional<SetLog> SetChapter::matchingLog(const RecordedSet& set, const std::vector<SetLog>& logs) {
    const QString fileName = QFileInfo(set.path).fileName();
    const auto it = std::find_if(logs.begin(), logs.end(), [&](const SetLog& l) { return l.recording == fileName; });
    if (it == logs.end())
        return std::nullopt;
    return *it;
}

SetChapter::TrackChapters SetChapter::trackChapters(const RecordedSet& set, const std::vector<SetLog>& logs) {
    const auto log = matchingLog(set, logs);
    if (!log)
        return {};
    const QDateTime reference = log->recordingStarted.value_or(log->started);
    const std::vector<SetLog::Entry> entries =
        log->recordingStarted ? log->trimmed(*log->recordingStarted).entries : log->entries;
    const bool limited = set.duration > 0;
    TrackChapters out;
    out.estimated = !log->recordingStarted;
    double last = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const SetLog::Entry& e = entries[i];
        const double offset = i == 0 ? 0.0 : std::max(0.0, double(reference.msecsTo(e.heard)) / 1000.0);
        if (offset <= last || (limited && offset >= set.duration))
            continue;
        out.chapters.push_back({e.id, offset, Kind::track, e.title, e.artist});
        last = offset;
    }
    return out;
}

std::vector<SetChapter> SetChapter::chapters(const RecordedSet& set, const std::vector<SetLog>& logs,
                                             const std::vector<SetMarker>& markers) {
    std::vector<SetChapter> out = trackChapters(set, logs).chapters;
    for (const SetMarker& m : markers) {
        if (m.recording == set.id)
            out.push_back({m.id, m.offset, Kind::marker, m.note, std::nullopt});
    }
    std::stable_sort(out.begin(), out.end(), [](const SetChapter& a, const SetChapter& b) {
        if (a.offset != b.offset)
            return a.offset < b.offset;
        return a.kind == Kind::track && b.kind == Kind::marker;
    });
    return out;
}

std::optional<SetChapter> SetChapter::current(double position, const std::vector<SetChapter>& chapters) {
    for (auto it = chapters.rbegin(); it != chapters.rend(); ++it) {
        if (it->kind == Kind::track && it->offset <= position + 0.25)
            return *it;
    }
    return std::nullopt;
}

QString SetChapter::displayText() const { return trackLine(artist, title); }

}  // namespace marovelle
