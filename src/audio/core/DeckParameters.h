#pragma once

#include "audio/core/RealtimeValue.h"

#include <cmath>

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

    // The cells as the render last took them.
    struct Values {
        double tempo = 0, bend = 0, keylock = 0, keyShift = 0, eqLow = 0, eqMid = 0, eqHigh = 0, filter = 0,
               gain = 0, masterGain = 0, velocity = 0, scratching = 0, scratchTarget = 0, headphone = 0,
               headphoneRouting = 0, monoOutput = 0;
    };
    // A value that is not finite is ignored: the last finite one stays in force, where
    // reading it as the bottom of its range would silence or stop the deck.
    void readInto(Values& held) const {
        const auto take = [](double& value, const RealtimeValue& cell) {
            if (const double v = cell.load(); std::isfinite(v))
                value = v;
        };
        take(held.tempo, tempo);
        take(held.bend, bend);
        take(held.keylock, keylock);
        take(held.keyShift, keyShift);
        take(held.eqLow, eqLow);
        take(held.eqMid, eqMid);
        take(held.eqHigh, eqHigh);
        take(held.filter, filter);
        take(held.gain, gain);
        take(held.masterGain, masterGain);
        take(held.velocity, velocity);
        take(held.scratching, scratching);
        take(held.scratchTarget, scratchTarget);
        take(held.headphone, headphone);
        take(held.headphoneRouting, headphoneRouting);
        take(held.monoOutput, monoOutput);
    }
};

} // namespace marovelle
