#include "platform/lm/SystemLanguageModel.h"

namespace marovelle {

std::shared_ptr<LanguageModel> SystemLanguageModel::defaultModel() {
    static const std::shared_ptr<LanguageModel> model = std::make_shared<SystemLanguageModel>();
    return model;
}

}  // namespace marovelle
