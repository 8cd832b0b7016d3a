#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace marovelle {

// What a controller profile says about the controller's own sound card.
struct ProfileAudio {
    QStringList deviceNames;  // patterns for audio device names
    std::vector<int> master;  // channel numbers counted from 1, the pair's first channel first
    std::vector<int> headphones;
    std::optional<int> unsupportedFromMacOS;

    static ProfileAudio fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileAudio&) const = default;
};

// A controller profile document; its JSON keys are the field names.
struct ControllerProfile {
    QString id;
    QString name;
    QStringList match;  // patterns for MIDI device names
    std::optional<ProfileAudio> audio;

    static ControllerProfile fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ControllerProfile&) const = default;

    struct Loaded {
        std::vector<ControllerProfile> profiles;
        QStringList problems;
    };
    // The user's profiles from the "Controller" folder of the data folder, then the built-in
    // ones; the first profile of an id wins. Every ".json" file that cannot be decoded adds
    // one problem text. Never fails as a whole.
    static Loaded loadAll();
    static Loaded loadAll(const QString& userFolder);

    // True when a non-empty pattern, lower-cased and taken literally, stands in the
    // lower-cased name as a whole token (no letter a-z or digit right before or after it).
    static bool matches(const QString& name, const QStringList& patterns);
    // The first profile that recognises a MIDI device name by its `match` patterns.
    static std::optional<ControllerProfile> matching(const QString& name, const std::vector<ControllerProfile>& profiles);
    // The name without its first word when it has two or more words; else the name itself.
    QString shortName() const;
};

}  // namespace marovelle
