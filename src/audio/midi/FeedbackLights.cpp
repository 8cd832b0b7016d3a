#include "audio/midi/FeedbackLights.h"

#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/midi/CrowdControllerSignal.h"

namespace marovelle {

FeedbackLights FeedbackLights::gather(const DJEngine& engine, std::uint8_t fxSides, const DJSettings& settings,
                                      CrowdControllerSignal* crowd, double now) {
    FeedbackLights l;
    l.deckA = DeckLights::from(*engine.deckA());
    l.deckB = DeckLights::from(*engine.deckB());
    l.cueMaster = engine.mix()->cueMix() >= 0.99;
    const std::uint8_t sides = fxSides == 0 ? 1 : fxSides;
    l.effectOn = ((sides & 1) && l.deckA.echo) || ((sides & 2) && l.deckB.echo);
    if (settings.crowdOnController() && crowd)
        l.crowdMask = crowd->mask(now);
    return l;
}

}  // namespace marovelle
