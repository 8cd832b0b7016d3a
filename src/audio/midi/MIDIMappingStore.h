#pragma once

#include <QSettings>
#include <QString>

#include <map>

#include "audio/midi/MIDIBinding.h"

namespace marovelle {

// The user's bindings per device in the settings: "midiDeviceMappings" holds device id →
// control name → binding. Reading is lenient per device and per binding, and a save replaces
// only its own device's entry, so a broken binding never costs the other devices theirs.
// The older single-device "midiMappings" is taken over once, by the first device without an
// entry of its own. Main thread.
namespace MIDIMappingStore {

using RawBindings = std::map<QString, MIDIBinding>;  // control name → binding

std::map<QString, RawBindings> readDeviceMappings(QSettings& settings);
// The device's entry replaced by `bindings`; every other member of the document kept as stored.
void writeDevice(const QString& deviceID, const MIDIBindings& bindings, QSettings& settings);
// The device's bindings that name a control that exists, can be bound and fits MIDI ranges.
MIDIBindings loadMappings(const QString& deviceID, QSettings& settings);

}  // namespace MIDIMappingStore

}  // namespace marovelle
