#pragma once

#include <QUuid>

#include <functional>
#include <optional>

#include "audio/deck/PlayerTrack.h"
#include "b2b/protocol/B2BCommand.h"
#include "b2b/protocol/B2BCommandGate.h"

namespace marovelle {

class DJDeck;
class DJEngine;

// The host's side of a guest's commands. A command reaches the host's decks only through
// `receive`: the command gate admits it first, then the action runs as the very deck operation
// a local press runs (with its DJ-memory writes). Main thread only.
class B2BHostCommands {
public:
    struct Services {
        // The host library's track for an identifier, as a deck loads it.
        std::function<std::optional<PlayerTrack>(const QUuid&)> track;
        // The Auto-DJ runs: a guest loads nothing meanwhile.
        std::function<bool()> autoDJRunning;
    };

    B2BHostCommands(DJEngine& engine, Services services, B2BCommandGate gate = {});

    // True when the gate admitted the command and its action was carried out. `now` is the
    // host session's clock in seconds.
    bool receive(const B2BCommand& command, double now);

    B2BCommandGate& gate() { return m_gate; }

private:
    bool perform(const B2BAction& action);
    // The mixer, sampler and transition commands; none for a deck's own command.
    std::optional<bool> performOnEngine(const B2BAction& action);
    bool performOnDeck(DJDeck& deck, DJDeck& other, const B2BAction& action);

    DJEngine& m_engine;
    Services m_services;
    B2BCommandGate m_gate;
};

}  // namespace marovelle
