#include "audio/sets/RecordingFailure.h"

#include "text/TextLookup.h"

namespace marovelle {

QString description(RecordingFailure failure) {
    switch (failure) {
    case RecordingFailure::engineStopped:
        return localizedText(QStringLiteral("Die Audioausgabe ist nicht bereit. Starte den DJ-Modus erneut."));
    case RecordingFailure::noAudio:
        return localizedText(QStringLiteral("Es wurden keine Audiodaten aufgenommen. Bitte starte die Aufnahme erneut."));
    case RecordingFailure::alreadyRecording:
        return localizedText(QStringLiteral("Es läuft bereits eine Aufnahme."));
    }
    return {};
}

}  // namespace marovelle
