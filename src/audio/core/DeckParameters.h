#pragma once

#include "audio/core/RealtimeValue.h"

namespace marovelle {

// The continuous controls of one deck: stored from the control threads at any time, read by
// the deck's render once per chunk. Flags are 1.0 / 0.0 and count as on above 0.5.
struct DeckParameters {
    RealtimeValue tempo{1.0};     // tempo ratio, floored at 0.02
    RealtimeValue bend{0.0};      // temporary speed offset as a fraction
    RealtimeValue keylock{1.0};   // tempo changes keep the pitch
    RealtimeValue keyShift{0.0};  // semitones
    RealtimeValue eqLow{0.0};     // −1 … +1
    RealtimeValue eqMid{0.0};
    RealtimeValue eqHigh{0.0};
    RealtimeValue filter{0.0};        // sweep filter knob
    RealtimeValue gain{0.0};          // channel gain, linear 0 … 4; main output only
    RealtimeValue masterGain{1.0};    // toward the main output, 0 … 1; not on the cue channels
    RealtimeValue velocity{1.0};      // 1 normal, 0 standing platter, −1 reverse
    RealtimeValue scratching{0.0};    // jog held: the playhead follows scratchTarget
    RealtimeValue scratchTarget{0.0};  // seconds
    RealtimeValue headphone{0.0};       // cue button
    RealtimeValue headphoneRouting{0.0};  // the cue bus is in use
    RealtimeValue monoOutput{0.0};
};

} // namespace marovelle
