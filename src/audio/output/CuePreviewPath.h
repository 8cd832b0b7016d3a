#pragma once

#include "audio/core/CuePreviewVoice.h"
#include "audio/output/AudioOutputDevice.h"
#include "audio/output/AudioTransport.h"
#include "audio/output/HeadphoneRouting.h"

#include <QString>

#include <memory>
#include <optional>

namespace marovelle {

// Identifier of the DJ headphone path wherever outputs are listed or chosen.
inline const QString kCuePreviewOutputID = QStringLiteral("app.marovelle.preview-cue");

// The DJ headphone path, listed beside the output devices so that a library preview can choose it.
struct CuePreviewPath {
    std::shared_ptr<CuePreviewVoice> voice;
    AudioOutputDevice device;

    // What the DJ engine tells about itself.
    struct Engine {
        bool running = false;
        bool offline = false;
        HeadphoneRouting routing = HeadphoneRouting::off;
        std::shared_ptr<CuePreviewVoice> voice;  // the cue mixer's
        std::optional<int> headphonePairStart;   // first headphone channel, counted from 0
        std::optional<QString> masterDeviceName;
        std::optional<AudioTransport> masterTransport;
    };

    // A path exists only while the engine runs live and shares the master device with the
    // headphones (channels or split).
    static std::optional<CuePreviewPath> forEngine(const Engine& engine);
    // "Kopfhörer 3/4", "rechts", prefixed with the master device's name when it has one.
    static QString name(HeadphoneRouting routing, std::optional<int> headphonePairStart,
                        const std::optional<QString>& masterDeviceName);
};

} // namespace marovelle
