#include "library/formats/SmartTaggingGuess.h"

namespace marovelle {

GenerationSchema SmartTaggingGuess::generationSchema() {
    return {.type = QStringLiteral("SmartTaggingGuess"),
            .description = std::nullopt,
            .properties = {
                {.name = QStringLiteral("artist"),
                 .description = QStringLiteral(
                     "Performing artist exactly as written in the input. Empty if the input names no artist."),
                 .type = QStringLiteral("string"),
                 .guides = {}},
                {.name = QStringLiteral("title"),
                 .description = QStringLiteral("Track title exactly as written in the input, including the mix or "
                                               "remix name in parentheses."),
                 .type = QStringLiteral("string"),
                 .guides = {}},
            }};
}

std::expected<SmartTaggingGuess, LanguageModelError> SmartTaggingGuess::fromGeneratedContent(
    const GeneratedContent& content) {
    const auto artist = content.value(QStringLiteral("artist"));
    if (!artist)
        return std::unexpected(artist.error());
    const auto title = content.value(QStringLiteral("title"));
    if (!title)
        return std::unexpected(title.error());
    return SmartTaggingGuess{*artist, *title};
}

GeneratedContent SmartTaggingGuess::generatedContent() const {
    return GeneratedContent({{QStringLiteral("artist"), artist}, {QStringLiteral("title"), title}});
}

}  // namespace marovelle
