#pragma once

#include <QString>

#include <expected>
#include <memory>

#include "platform/lm/LanguageModel.h"

namespace marovelle {

// One conversation with a model under fixed instructions. Callers use one session per
// request, so that nothing of an earlier answer leaks into the next.
class LanguageModelSession {
public:
    LanguageModelSession(std::shared_ptr<LanguageModel> model, QString instructions);

    // Blocks while the model generates; run it off the main thread.
    std::expected<GeneratedContent, LanguageModelError> respond(const QString& prompt, const GenerationSchema& schema,
                                                                bool includeSchemaInPrompt,
                                                                const GenerationOptions& options);

    const QString& instructions() const { return m_instructions; }

private:
    std::shared_ptr<LanguageModel> m_model;
    QString m_instructions;
};

}  // namespace marovelle
