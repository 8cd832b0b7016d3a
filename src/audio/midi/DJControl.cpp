#include "audio/midi/DJControl.h"

#include "text/TextLookup.h"

#include <QHash>

#include <cstring>

namespace marovelle::djcontrol {

namespace {

constexpr const char* kNames[] = {
#define MAROVELLE_CONTROL_NAME(name) #name,
    MAROVELLE_DJ_CONTROLS(MAROVELLE_CONTROL_NAME)
#undef MAROVELLE_CONTROL_NAME
};
static_assert(std::size(kNames) == count);

const QHash<QString, DJControl>& byName() {
    static const QHash<QString, DJControl> table = [] {
        QHash<QString, DJControl> t;
        for (std::size_t i = 0; i < count; ++i)
            t.insert(QString::fromLatin1(kNames[i]), DJControl(i));
        return t;
    }();
    return table;
}

bool startsWith(DJControl c, const char* prefix) { return std::strncmp(rawName(c), prefix, std::strlen(prefix)) == 0; }

// Label text and whether it goes through the text lookup, shared by the A and B forms.
struct Label {
    const char* text;
    bool lookedUp;
};

Label labelFor(DJControl c) {
    using enum DJControl;
    switch (c) {
    case playA: case playB: return {"Play/Pause", false};
    case cueA: case cueB: return {"Cue", false};
    case syncA: case syncB: return {"Sync", false};
    case keyLockA: case keyLockB: return {"Key-Lock", false};
    case pitchA: case pitchB: return {"Tempo-Fader", true};
    case volumeA: case volumeB: return {"Kanal-Fader", true};
    case trimA: case trimB: return {"Trim (Gain)", false};
    case eqHighA: case eqHighB: return {"Höhen / Stem Gesang", true};
    case eqMidA: case eqMidB: return {"Mitten / Stem Musik", true};
    case eqLowA: case eqLowB: return {"Bass / Stem Drums oder Bass", true};
    case filterA: case filterB: return {"Filter", false};
    case echoA: case echoB: return {"Echo", true};
    case jogA: case jogB: return {"Jog-Rad", true};
    case jogTouchA: case jogTouchB: return {"Jog-Rad berührt (Scratch)", true};
    case headphoneA: case headphoneB: return {"Kopfhörer-Cue", true};
    case loop4A: case loop4B: return {"Loop 4 Schläge", true};
    case loopHalfA: case loopHalfB: return {"Loop halbieren", true};
    case loopDoubleA: case loopDoubleB: return {"Loop verdoppeln", true};
    case loopInA: case loopInB: return {"Loop In", false};
    case loopOutA: case loopOutB: return {"Loop Out", false};
    case censorA: case censorB: return {"Censor (halten)", true};
    case beatJumpBackA: case beatJumpBackB: return {"Beat-Jump zurück", true};
    case beatJumpForwardA: case beatJumpForwardB: return {"Beat-Jump vor", true};
    case stemModeA: case stemModeB: return {"Mixer: EQ / Stems", true};
    case stemLowerA: case stemLowerB: return {"Stem-Regler: Drums / Bass", true};
    case stemVocalsA: case stemVocalsB: return {"Stem: Gesang an/aus", true};
    case stemDrumsA: case stemDrumsB: return {"Stem: Drums an/aus", true};
    case stemBassA: case stemBassB: return {"Stem: Bass an/aus", true};
    case stemMusicA: case stemMusicB: return {"Stem: Musik an/aus", true};
    case stemAcapellaA: case stemAcapellaB: return {"Stems: Acapella", false};
    case stemInstrumentalA: case stemInstrumentalB: return {"Stems: Instrumental", false};
    case stemResetA: case stemResetB: return {"Stems: Originalmix", true};
    case crossfader: return {"Crossfader", false};
    case master: return {"Master", false};
    case cueMix: return {"Kopfhörer Cue/Master", true};
    case headphoneVolume: return {"Kopfhörer-Lautstärke", true};
    case transitionToA: return {"Übergang zu A", true};
    case transitionToB: return {"Übergang zu B", true};
    case record: return {"Aufnahme", true};
    case echoToggleA: case echoToggleB: return {"Echo an/aus", true};
    case echoBeatDownA: case echoBeatDownB: return {"Echo-Beat kürzer", true};
    case echoBeatUpA: case echoBeatUpB: return {"Echo-Beat länger", true};
    case echoFeedbackA: case echoFeedbackB: return {"Echo-Wiederholungen", true};
    case fxOffA: case fxOffB: return {"Alle FX aus", true};
    case loopBeatsA: case loopBeatsB: return {"Loop mit fester Länge", true};
    case beatJumpA: case beatJumpB: return {"Beat-Jump mit fester Weite", true};
    case keyShiftA: case keyShiftB: return {"Tonart verschieben", true};
    case browseScroll: return {"Bibliothek durchblättern", true};
    case browseOpen: return {"Auswahl öffnen", true};
    case loadA: return {"Auf Deck A laden", true};
    case loadB: return {"Auf Deck B laden", true};
    case masterCue: return {"Master vorhören", true};
    case slipA: case slipB: return {"Slip", false};
    case lockA: case lockB: return {"Deck sperren", true};
    case beatFXA: case beatFXB: return {"Beat-FX auf Pad", true};
    case levelA: case levelB: return {"Pegelanzeige am Gerät", true};
    case loadedA: case loadedB: return {"Ladeleuchte am Gerät", true};
    case instantDoubleA: case instantDoubleB: return {"Instant Double", true};
    case samplerVolume: return {"Sampler-Lautstärke", true};
    case beatFXDepthA: case beatFXDepthB: return {"Beat-FX-Tiefe", true};
    case beatFXToggleA: case beatFXToggleB: return {"Beat-FX an/aus", true};
    case beatFXNextA: case beatFXNextB: return {"Beat-FX: nächste Art", true};
    case reverbA: case reverbB: return {"Hall", true};
    case hotCueClearA: case hotCueClearB: return {"Hot Cue löschen", true};
    case tempoRange: return {"Tempobereich umschalten", true};
    case deckLayerA: case deckLayerB: return {"Deck-Ebene am Gerät", true};
    case memoryA: case memoryB: return {"Memory Cue setzen", true};
    case memoryDeleteA: case memoryDeleteB: return {"Memory Cue löschen", true};
    case memoryCallBackA: case memoryCallBackB: return {"Vorigen Memory Cue aufrufen", true};
    case memoryCallForwardA: case memoryCallForwardB: return {"Nächsten Memory Cue aufrufen", true};
    case echoOutA: case echoOutB: return {"Echo-Out", false};
    case brakeA: case brakeB: return {"Vinyl-Bremse", true};
    case backspinA: case backspinB: return {"Backspin", false};
    case rollA: case rollB: return {"Loop-Roll (halten)", true};
    default: return {nullptr, false};  // hot cues and sampler pads are numbered below
    }
}

}  // namespace

const std::array<DJControl, count> allCases = [] {
    std::array<DJControl, count> all{};
    for (std::size_t i = 0; i < count; ++i)
        all[i] = DJControl(i);
    return all;
}();

const char* rawName(DJControl c) { return kNames[std::size_t(c)]; }

QString rawValue(DJControl c) { return QString::fromLatin1(rawName(c)); }

std::optional<DJControl> fromRawValue(QStringView raw) {
    const auto& t = byName();
    const auto it = t.constFind(raw.toString());
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<int> samplerPad(DJControl c) {
    for (std::size_t i = 0; i < samplerPads.size(); ++i)
        if (samplerPads[i] == c)
            return int(i) + 1;
    return std::nullopt;
}

QString label(DJControl c) {
    if (const auto pad = samplerPad(c))
        return localizedText(QStringLiteral("Sampler-Pad {0}"), {QString::number(*pad)});
    if (startsWith(c, "hotCue") && !startsWith(c, "hotCueClear"))
        return QStringLiteral("Hot Cue %1").arg(QChar(rawName(c)[6]));
    const Label l = labelFor(c);
    const QString text = QString::fromUtf8(l.text);
    return l.lookedUp ? localizedText(text) : text;
}

std::optional<Side> side(DJControl c) {
    if (c == DJControl::transitionToA || c == DJControl::transitionToB)
        return std::nullopt;
    const char* name = rawName(c);
    const char last = name[std::strlen(name) - 1];
    if (last == 'A')
        return Side::a;
    if (last == 'B')
        return Side::b;
    return std::nullopt;
}

Kind defaultKind(DJControl c) {
    using enum DJControl;
    switch (c) {
    case pitchA: case volumeA: case trimA: case eqHighA: case eqMidA: case eqLowA: case filterA: case echoA:
    case pitchB: case volumeB: case trimB: case eqHighB: case eqMidB: case eqLowB: case filterB: case echoB:
    case crossfader: case master: case cueMix: case headphoneVolume: case echoFeedbackA: case echoFeedbackB:
    case samplerVolume: case beatFXDepthA: case beatFXDepthB: case reverbA: case reverbB:
        return Kind::absolute;
    case jogA: case jogB:
        return Kind::relative;
    default:
        return Kind::button;
    }
}

bool isMomentary(DJControl c) {
    using enum DJControl;
    switch (c) {
    case cueA: case jogTouchA: case censorA: case cueB: case jogTouchB: case censorB:
    case beatFXA: case beatFXB: case rollA: case rollB:
        return true;
    default:
        return false;
    }
}

bool isLightOnly(DJControl c) {
    return c == DJControl::levelA || c == DJControl::levelB || c == DJControl::loadedA || c == DJControl::loadedB;
}

}  // namespace marovelle::djcontrol
