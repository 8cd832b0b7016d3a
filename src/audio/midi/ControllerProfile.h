#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/midi/DJControl.h"
#include "audio/midi/MIDIEncoding.h"

namespace marovelle {

// What a controller profile says about the controller's own sound card.
struct ProfileAudio {
    QStringList deviceNames;  // patterns for audio device names
    std::vector<int> master;  // channel numbers counted from 1, the pair's first channel first
    std::vector<int> headphones;
    std::optional<int> unsupportedFromMacOS;

    // Device names given, none blank; both pairs an odd channel and its neighbour, apart.
    bool isValid() const;
    static ProfileAudio fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileAudio&) const = default;
};

// One physical input of a profile.
struct ProfileControl {
    QString label;
    std::uint8_t kind = 0x90;  // message type: 144 note, 176 control change, 224 pitch bend
    std::uint8_t channel = 0;
    std::uint8_t number = 0;
    MIDIEncoding encoding = MIDIEncoding::button;
    std::optional<std::uint8_t> lsb;  // low half of an absolute14 control
    std::vector<DJControl> controls;
    std::optional<bool> hardwareOnly;
    std::optional<double> parameter;
    std::optional<bool> invert;
    std::optional<double> scale;
    std::optional<bool> takeover;
    std::optional<bool> followsFXSelect;
    std::optional<bool> onRelease;

    int lowHalfNumber() const { return midiencoding::lowHalfNumber(number, lsb); }
    static ProfileControl fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileControl&) const = default;
};

// A message that chooses which deck sides the FX controls act on.
struct ProfileFXSelect {
    std::uint8_t kind = 0x90;
    std::uint8_t channel = 0;
    std::uint8_t number = 0;
    std::uint8_t value = 0;
    QString side;  // "a" or "b", any case
    bool on = true;

    static ProfileFXSelect fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileFXSelect&) const = default;
};

// A note that switches one side of a four-deck controller to a deck layer.
struct ProfileDeckLayer {
    std::uint8_t kind = 0x90;
    std::uint8_t channel = 0;
    std::optional<std::uint8_t> number;  // none: any note of the channel
    QString side;  // exactly "a" or "b"
    int layer = 1;

    static ProfileDeckLayer fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileDeckLayer&) const = default;
};

// One light of a profile.
struct ProfileOutput {
    std::optional<QString> label;
    DJControl control = DJControl::playA;
    std::uint8_t kind = 0x90;
    std::uint8_t channel = 0;
    std::uint8_t number = 0;
    std::optional<std::uint8_t> on;
    std::optional<std::uint8_t> off;
    std::optional<bool> invert;
    std::optional<double> parameter;
    std::optional<bool> followsFXSelect;

    std::uint8_t onValue() const { return on.value_or(127); }
    std::uint8_t offValue() const { return off.value_or(0); }
    static ProfileOutput fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileOutput&) const = default;
};

// A message sent when a controller is set up; `follows` ties its value to a setting.
struct ProfileSetupMessage {
    enum class SetupBinding { jogVinyl };
    std::optional<QString> label;
    std::uint8_t kind = 0xB0;
    std::uint8_t channel = 0;
    std::uint8_t number = 0;
    std::uint8_t value = 0;
    std::optional<SetupBinding> follows;

    static ProfileSetupMessage fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileSetupMessage&) const = default;
};

// A SysEx message some controllers want repeated to keep their lights under host control.
struct ProfileHeartbeat {
    std::vector<std::uint8_t> bytes;
    int intervalMilliseconds = 1000;

    static bool isValid(const std::vector<std::uint8_t>& bytes, int intervalMilliseconds);
    bool isValid() const { return isValid(bytes, intervalMilliseconds); }
    static ProfileHeartbeat fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ProfileHeartbeat&) const = default;
};

// A controller profile document; its JSON keys are the field names.
struct ControllerProfile {
    QString id;
    QString name;
    QString vendor;
    QStringList match;  // patterns for MIDI device names
    std::vector<ProfileControl> controls;
    std::optional<std::vector<ProfileFXSelect>> fxSelect;
    std::optional<std::vector<ProfileDeckLayer>> deckLayers;
    std::optional<std::vector<ProfileOutput>> outputs;
    std::optional<std::vector<ProfileSetupMessage>> setup;
    std::optional<ProfileHeartbeat> heartbeat;
    std::optional<bool> verified;
    std::optional<ProfileAudio> audio;
    // Carried along unchanged, their JSON types checked when read.
    std::optional<QJsonValue> summary, source, hardwareDecks, screens, jogLights, setupHints;

    static ControllerProfile fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const ControllerProfile&) const = default;

    // The acceptance check: German problem texts in a fixed order; empty when the profile
    // may be used.
    QStringList validationProblems() const;

    struct Loaded {
        std::vector<ControllerProfile> profiles;
        QStringList problems;  // names of the files that were refused
    };
    // The ".json" files of one folder in name order; a file that cannot be read, is larger than
    // 1 MiB, does not decode or fails the check is refused by its name. A missing folder is empty.
    static Loaded loadFolder(const QString& folder);
    // The profiles that come with the program (its "Controller" resource folder).
    static std::vector<ControllerProfile> builtInProfiles();
    // The user's profiles from the "Controller" folder of the data folder, then the built-in
    // ones; the first profile of an id wins silently. Problems are the user's folder's only.
    static Loaded loadAll();
    static Loaded loadAll(const QString& userFolder, const QString& builtInFolder = builtInLocation());
    static QString builtInLocation() { return QStringLiteral(":/Controller"); }

    // True when a non-empty pattern, lower-cased and taken literally, stands in the
    // lower-cased name as a whole token (no letter a-z or digit right before or after it).
    static bool matches(const QString& name, const QStringList& patterns);
    // The first profile that recognises a MIDI device name by its `match` patterns.
    static std::optional<ControllerProfile> matching(const QString& name, const std::vector<ControllerProfile>& profiles);
    // The name without its first word when it has two or more words; else the name itself.
    QString shortName() const;
};

}  // namespace marovelle
