#pragma once

#include <QString>

#include <expected>

#include "platform/lm/GeneratedContent.h"
#include "platform/lm/GenerationSchema.h"

namespace marovelle {

// What the language model is asked to generate for a file name: artist and title.
struct SmartTaggingGuess {
    QString artist;
    QString title;

    // The two text properties with the descriptions the model reads; no type description.
    static GenerationSchema generationSchema();
    static std::expected<SmartTaggingGuess, LanguageModelError> fromGeneratedContent(const GeneratedContent& content);
    GeneratedContent generatedContent() const;

    bool operator==(const SmartTaggingGuess&) const = default;
};

}  // namespace marovelle
