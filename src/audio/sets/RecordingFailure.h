#pragma once

#include <QString>

namespace marovelle {

// Why a set recording cannot start or captured nothing.
enum class RecordingFailure { engineStopped, noAudio, alreadyRecording };

// In the interface language.
QString description(RecordingFailure failure);

}  // namespace marovelle
