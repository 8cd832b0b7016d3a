#pragma once

#include <QJsonValue>
#include <QString>

#include <variant>

namespace marovelle {

// Content hash of a track's audio: the MP3 frames only, so that tag edits keep it.
// Two implementations must agree byte for byte, since the identity is the key under which
// preparation and tags are matched between devices and users.
struct AudioIdentity {
    QString version;
    QString sha256;
    qint64 audioBytes = 0;
    qint64 frames = 0;
    double duration = 0;

    static constexpr QLatin1StringView currentVersion{"mp3-frames-v1"};

    // The identity's own verdicts; they carry no text, callers that show one choose it.
    enum class Failure {
        unsupported,  // not a candidate: extension, file type or size
        invalid,      // not a clean MP3 stream, or the file changed while it was read
    };
    // The file system's (or the hasher's) own error, passed through.
    struct SystemError {
        QString description;
        bool operator==(const SystemError&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // Why `computeAudioIdentity` gave no identity.
    using ComputeError = std::variant<Failure, SystemError, Cancelled>;

    // Only a valid identity may serve as the key of shared preparation and tags.
    bool isValid() const;

    // Every key is required.
    static AudioIdentity fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const AudioIdentity&) const = default;
};

}  // namespace marovelle
