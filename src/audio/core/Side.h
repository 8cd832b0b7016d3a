#pragma once

namespace marovelle {

// One of the two decks.
enum class Side { a, b };

} // namespace marovelle
