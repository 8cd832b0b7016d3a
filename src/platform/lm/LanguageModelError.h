#pragma once

#include <QString>

namespace marovelle {

enum class LanguageModelError {
    unavailable,        // no model on this system, or switched off
    generationFailure,  // the model gave up: guardrails, context too long, any inner error
    decodingFailure,    // the answer does not have the schema's shape
};

// In the interface language.
QString languageModelErrorDescription(LanguageModelError error);

}  // namespace marovelle
