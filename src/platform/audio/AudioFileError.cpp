#include "platform/audio/AudioFileError.h"

#include "text/TextLookup.h"

namespace marovelle {

QString description(AudioFileError error) {
    switch (error) {
    case AudioFileError::cannotOpen:
        return localizedText(QStringLiteral("Die Audiodatei ließ sich nicht öffnen."));
    case AudioFileError::noAudio:
        return localizedText(QStringLiteral("Die Datei enthält keine Tonspur."));
    case AudioFileError::unsupportedCodec:
        return localizedText(QStringLiteral("Das Audioformat der Datei wird nicht unterstützt."));
    case AudioFileError::readFailed:
        return localizedText(QStringLiteral("Die Audiodatei ließ sich nicht vollständig lesen."));
    case AudioFileError::outOfMemory:
        return localizedText(QStringLiteral("Für die Audiodatei ist nicht genug Speicher frei."));
    }
    return {};
}

}  // namespace marovelle
