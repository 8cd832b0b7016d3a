#include "platform/lm/LanguageModelError.h"

#include "text/TextLookup.h"

namespace marovelle {

QString languageModelErrorDescription(LanguageModelError error) {
    switch (error) {
    case LanguageModelError::unavailable:
        return localizedText(QStringLiteral("Das Sprachmodell ist auf diesem System nicht verfügbar."));
    case LanguageModelError::generationFailure:
        return localizedText(QStringLiteral("Das Sprachmodell konnte keine Antwort erzeugen."));
    case LanguageModelError::decodingFailure:
        return localizedText(QStringLiteral("Die Antwort des Sprachmodells hat nicht die erwartete Form."));
    }
    return {};
}

}  // namespace marovelle
