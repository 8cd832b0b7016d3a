#include "platform/lm/LanguageModelSession.h"

namespace marovelle {

LanguageModelSession::LanguageModelSession(std::shared_ptr<LanguageModel> model, QString instructions)
    : m_model(std::move(model)), m_instructions(std::move(instructions)) {}

std::expected<GeneratedContent, LanguageModelError> LanguageModelSession::respond(const QString& prompt,
                                                                                  const GenerationSchema& schema,
                                                                                  bool includeSchemaInPrompt,
                                                                                  const GenerationOptions& options) {
    if (!m_model || !m_model->isAvailable())
        return std::unexpected(LanguageModelError::unavailable);
    return m_model->generate({.instructions = m_instructions,
                              .prompt = prompt,
                              .schema = schema,
                              .includeSchemaInPrompt = includeSchemaInPrompt,
                              .options = options});
}

}  // namespace marovelle
