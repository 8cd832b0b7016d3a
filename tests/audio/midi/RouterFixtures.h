#pragma once

#include <initializer_list>

#include "audio/midi/ControllerProfile.h"

namespace marovelle::test {

inline ProfileControl control(std::uint8_t kind, std::uint8_t channel, std::uint8_t number, MIDIEncoding encoding,
                              std::initializer_list<DJControl> targets) {
    ProfileControl c;
    c.label = QStringLiteral("c");
    c.kind = kind;
    c.channel = channel;
    c.number = number;
    c.encoding = encoding;
    c.controls = targets;
    return c;
}

inline ControllerProfile profile(std::vector<ProfileControl> controls) {
    ControllerProfile p;
    p.id = QStringLiteral("maker.test");
    p.name = QStringLiteral("Maker Test");
    p.vendor = QStringLiteral("Maker");
    p.match = {QStringLiteral("testcontroller")};
    p.controls = std::move(controls);
    return p;
}

}  // namespace marovelle::test
