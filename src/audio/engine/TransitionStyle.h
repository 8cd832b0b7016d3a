#pragma once

#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// The ways the Auto-DJ moves from one track to the next; stored by its raw value.
enum class TransitionStyle { smart, blend, bassSwap, filter, echoOut, cut, backspin };

namespace transitionstyle {

inline constexpr std::array<TransitionStyle, 7> allCases{TransitionStyle::smart,   TransitionStyle::blend,
                                                         TransitionStyle::bassSwap, TransitionStyle::filter,
                                                         TransitionStyle::echoOut, TransitionStyle::cut,
                                                         TransitionStyle::backspin};
QString rawValue(TransitionStyle style);
// Exactly one of the raw values (case-sensitive), else none.
std::optional<TransitionStyle> fromRaw(const QString& raw);
QString title(TransitionStyle style);
QString detail(TransitionStyle style);
// The styles whose crossfade runs over the planned length (the others cut on a bar).
bool isLong(TransitionStyle style);

} // namespace transitionstyle

} // namespace marovelle
