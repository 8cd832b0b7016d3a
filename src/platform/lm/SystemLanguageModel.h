#pragma once

#include <memory>

#include "platform/lm/LanguageModel.h"

namespace marovelle {

// The system's on-device model. There is none on Linux: it reports itself unavailable and
// refuses every request, so callers take their path for a system without the model.
class SystemLanguageModel final : public LanguageModel {
public:
    static std::shared_ptr<LanguageModel> defaultModel();

    bool isAvailable() const override { return false; }
    std::expected<GeneratedContent, LanguageModelError> generate(const LanguageModelRequest&) override {
        return std::unexpected(LanguageModelError::unavailable);
    }
};

}  // namespace marovelle
