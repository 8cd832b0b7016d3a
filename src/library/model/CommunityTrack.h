#pragma once

#include <QString>

#include <optional>

#include "library/model/Job.h"

namespace marovelle {

// A library track as the community knows it. It belongs to the community services, but
// lives here because the library's playlist exchange file builds on it and the library
// may not depend on the community layer.
struct CommunityTrack {
    QString id;  // 64 lower-case hex digits, the same in every library for the same recording
    QString title;
    QString artist;
    std::optional<double> bpm;
    std::optional<qint64> musical_key;

    // Absent for a track that is not finished, a placeholder, one without a usable
    // duration, or one whose title or artist is empty, too long or looks like a path or link.
    static std::optional<CommunityTrack> fromJob(const Job& job);
    // The text as it may be shared: trimmed; absent when it is refused.
    static std::optional<QString> cleanedText(const QString& text);
    // The content-independent id of a recording.
    static QString trackID(const QString& artist, const QString& title, double duration);

    bool operator==(const CommunityTrack&) const = default;
};

}  // namespace marovelle
