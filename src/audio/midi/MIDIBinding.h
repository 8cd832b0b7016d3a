#pragma once

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

#include "audio/midi/DJControl.h"

namespace marovelle {

// A user binding: a note or a control change with its number on one channel.
struct MIDIBinding {
    enum class Kind { note, cc };
    Kind kind = Kind::note;
    std::uint8_t channel = 0;
    std::uint8_t number = 0;

    // "Note 36 · Kanal 1"
    QString label() const;
    // Needs all three keys; a kind other than "note" or "cc" or a number beyond a byte fails.
    static std::optional<MIDIBinding> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const MIDIBinding&) const = default;
    auto operator<=>(const MIDIBinding&) const = default;
};

using MIDIBindings = std::map<DJControl, MIDIBinding>;

}  // namespace marovelle
