#pragma once

#include <QString>

#include <optional>

#include "audio/midi/ControlEvent.h"

namespace marovelle {

class DeckLayerNotice;
class DJEngine;
class DJSettings;

// What the controller's events do in DJ mode: each control drives the deck or mixer operation
// it names, and the software's values of the faders and knobs serve soft takeover. Controls
// whose operation the decks and the engine do not offer yet do nothing; `pending` names why.
class ControllerActions {
public:
    ControllerActions(DJEngine& engine, DJSettings& settings, DeckLayerNotice& notice);

    void perform(const ControlEvent& event);
    // The software's value of a fader or knob on the controller's 0 … 1 scale.
    std::optional<double> softwareValue(DJControl control) const;
    // Why a control does nothing yet; nothing for controls that act.
    static std::optional<QString> pending(DJControl control);

private:
    DJEngine& m_engine;
    DJSettings& m_settings;
    DeckLayerNotice& m_notice;
};

}  // namespace marovelle
