#pragma once

#include <QString>

#include <expected>

#include "platform/lm/GeneratedContent.h"
#include "platform/lm/GenerationOptions.h"
#include "platform/lm/GenerationSchema.h"
#include "platform/lm/LanguageModelError.h"

namespace marovelle {

// Everything one request hands to a model.
struct LanguageModelRequest {
    QString instructions;
    QString prompt;
    GenerationSchema schema;
    bool includeSchemaInPrompt = true;
    GenerationOptions options;
    bool operator==(const LanguageModelRequest&) const = default;
};

// A model that answers one structured request at a time. Implementations must allow
// concurrent calls from several threads: every session brings its own request.
class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    virtual bool isAvailable() const = 0;
    virtual std::expected<GeneratedContent, LanguageModelError> generate(const LanguageModelRequest& request) = 0;
};

}  // namespace marovelle
