#pragma once

#include <optional>

namespace marovelle {

// How the model picks its tokens. Unset values leave the model's defaults in force.
struct GenerationOptions {
    enum class SamplingMode { greedy, random };

    std::optional<SamplingMode> sampling;
    std::optional<double> temperature;
    std::optional<int> maximumResponseTokens;

    bool operator==(const GenerationOptions&) const = default;
};

}  // namespace marovelle
