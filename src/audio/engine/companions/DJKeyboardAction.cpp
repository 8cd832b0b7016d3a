#include "audio/engine/companions/DJKeyboardAction.h"

namespace marovelle {

namespace {

QString sideText(const std::optional<Side>& side) {
    if (!side)
        return QStringLiteral("selected");
    return *side == Side::a ? QStringLiteral("a") : QStringLiteral("b");
}

QString sided(const char* name, const std::optional<Side>& side) {
    return QLatin1String(name) + QLatin1Char('.') + sideText(side);
}

QString flagged(QString base, bool flag, const char* suffix) {
    if (flag)
        base += QLatin1Char('.') + QLatin1String(suffix);
    return base;
}

// Zero counts as forward.
QString byDirection(double amount, const char* back, const char* forward) {
    return QLatin1String(amount < 0 ? back : forward);
}

}  // namespace

QString DJKeyboardAction::id() const {
    switch (kind) {
    case Kind::play: return sided("play", side);
    case Kind::cue: return sided("cue", side);
    case Kind::censor: return sided("censor", side);
    case Kind::hotCue:
        return flagged(sided("hotCue", side) + QLatin1Char('.') + QString::number(index), flag, "clear");
    case Kind::loop: return sided("loop", side);
    case Kind::scaleLoop: return byDirection(amount < 1 ? -1 : 1, "loop.halve", "loop.double");
    case Kind::beatJump: return byDirection(amount, "jump.back", "jump.forward");
    case Kind::sync: return flagged(sided("sync", side), flag, "lock");
    case Kind::load: return sided("load", side);
    case Kind::browse: return byDirection(amount, "browse.up", "browse.down");
    case Kind::crossfader: return byDirection(amount, "crossfader.left", "crossfader.right");
    case Kind::memory: return flagged(sided("memory", side), flag, "delete");
    case Kind::memoryCall:
        return sided("memoryCall", side) + QLatin1Char('.') + byDirection(amount, "back", "forward");
    case Kind::beatFX: return flagged(sided("beatFX", side), flag, "latch");
    case Kind::beatFXStep: return byDirection(amount, "beatFX.step.down", "beatFX.step.up");
    case Kind::beatFXKind: return byDirection(amount, "beatFX.kind.back", "beatFX.kind.forward");
    case Kind::echo: return sided("echo", side);
    case Kind::echoStep: return byDirection(amount, "echo.step.down", "echo.step.up");
    case Kind::echoOut: return sided("echoOut", side);
    case Kind::brake: return sided("brake", side);
    case Kind::backspin: return sided("backspin", side);
    case Kind::roll: return sided("roll", side);
    case Kind::allFXOff: return sided("fxOff", side);
    case Kind::tracklist: return QStringLiteral("tracklist");
    case Kind::search: return QStringLiteral("search");
    case Kind::help: return QStringLiteral("help");
    case Kind::waveform: return QStringLiteral("waveform");
    case Kind::performance: return QStringLiteral("performance");
    case Kind::exit: return QStringLiteral("exit");
    case Kind::selectDeck: return QStringLiteral("selectDeck");
    case Kind::headphones: return QStringLiteral("headphones");
    case Kind::quantize: return QStringLiteral("quantize");
    case Kind::transition: return QStringLiteral("transition");
    case Kind::rememberTransition: return QStringLiteral("transition.remember");
    }
    return {};
}

bool DJKeyboardAction::isHold() const {
    switch (kind) {
    case Kind::cue:
    case Kind::censor:
    case Kind::roll: return true;
    case Kind::beatFX: return !flag;
    default: return false;
    }
}

}  // namespace marovelle
