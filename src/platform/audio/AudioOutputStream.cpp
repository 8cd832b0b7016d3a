#include "platform/audio/AudioOutputStream.h"

#include "text/TextLookup.h"

namespace marovelle {

QString audioStreamErrorDescription(AudioStreamError error) {
    switch (error) {
    case AudioStreamError::deviceMissing:
        return localizedText(QStringLiteral("Das Audiogerät ist nicht mehr vorhanden."));
    case AudioStreamError::formatRefused:
        return localizedText(QStringLiteral("Das Audiogerät lehnt dieses Format ab."));
    case AudioStreamError::startFailed:
        return localizedText(QStringLiteral("Die Audioausgabe ließ sich nicht starten."));
    }
    return {};
}

}  // namespace marovelle
