#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <span>
#include <vector>

#include "b2b/protocol/B2BParameter.h"

namespace marovelle {

// One deck, mixer or engine operation of the DJ mode, as the decks offer it to their hook
// and as a guest sends it to the host inside a command.
struct B2BAction {
    // Wire form: its name. Declaration order is the order of allCases().
    class Operation {
    public:
        enum Value : quint8 {
            set,
            load,
            togglePlay,
            play,
            pause,
            seek,
            scrub,
            cuePress,
            cueRelease,
            cue,
            beginScratch,
            scratch,
            endScratch,
            jog,
            bend,
            nudge,
            endNudge,
            hotCue,
            beatJump,
            toggleLoop,
            scaleLoop,
            setLoopIn,
            setLoopOut,
            reloop,
            saveLoop,
            recallLoop,
            forgetLoop,
            startRoll,
            endRoll,
            brake,
            backspin,
            startCensor,
            endCensor,
            echoOut,
            pressSync,
            syncIncoming,
            sync,
            syncOnce,
            lockSync,
            clearSync,
            setMaster,
            instantDouble,
            matchKey,
            beatFX,
            allEffectsOff,
            selectFXPreset,
            resetAmbience,
            mixerMode,
            lowerStem,
            stemGain,
            toggleStem,
            stemMix,
            prepareStems,
            tapTempo,
            setBPM,
            scaleBPM,
            setGridHere,
            nudgeGrid,
            shiftDownbeat,
            restoreGrid,
            reanalyzeGrid,
            transition,
            cancelTransition,
            sampler,
            cancelCue,
            latchCue,
            toggleBeatFX,
            nextBeatFX,
            nameHotCue,
            colorHotCue,
            nameLoop,
            toggleSavedLoop,
            addMemoryCue,
            deleteMemoryCue,
            removeMemoryCue,
            removeAllMemoryCues,
            colorMemoryCue,
            callMemoryCue,
            callMemoryCueID,
            setMixMark,
            clearMixMark,
            nudgeMixMark,
            adoptMixMarks,
        };
        static constexpr int count = 83;

        constexpr Operation(Value v) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        static std::span<const Operation> allCases();

        QString name() const;
        static std::optional<Operation> fromName(QStringView name);

    private:
        Value m_value;
    };

    Operation operation = Operation::set;
    std::optional<QString> side;          // "A" or "B"; absent for mixer- and engine-wide actions
    std::optional<B2BParameter> parameter; // only for `set`
    std::vector<double> values;            // 0…4 numbers, by operation
    bool flag = false;
    std::optional<QUuid> identifier;       // a track, saved loop or memory cue
    std::optional<QString> text;           // a name, mode or colour; at most 80 characters

    // Both sides check this before an action is sent or performed.
    bool isValid() const;
    // "A.volume", "mix.crossfader", "B.transport": what the session and the command gate
    // remember a pending value or a host touch under.
    QString parameterKey() const;
    // set, scratch, jog, bend and nudge: the guest coalesces these in its send queue.
    bool isContinuous() const;
    // Ends a held gesture.
    bool isRelease() const;

    bool operator==(const B2BAction&) const = default;

    // Numbers are written as they are: a value that is not finite stays so in the JSON value,
    // and the message writer refuses it. Throws CodingError.
    static B2BAction fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The 13 preset names of selectFXPreset and the 8 pad names of sampler.
    static std::span<const QStringView> fxPresetNames();
    static std::span<const QStringView> samplerPadNames();
    // A colour text: optional sign and decimal digits only, value 0…16777215.
    static bool isColorText(QStringView text);
};

}  // namespace marovelle
