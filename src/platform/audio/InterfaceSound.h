#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace marovelle {

class AudioHardware;

// The short sounds of the interface ("Glass" when the import queue falls idle), kept as
// 16-bit PCM WAV files in the application's resources under ":/sounds/".
class InterfaceSound {
public:
    struct Clip {
        std::vector<float> samples;  // interleaved
        int channels = 1;
        double sampleRate = 0;
        bool operator==(const Clip&) const = default;
    };

    // Plays ":/sounds/<name>.wav" once on the default output of `hardware`, beside whatever
    // plays there. False when there is no such sound or no output could be opened. Main thread.
    static bool play(const QString& name, AudioHardware& hardware);

    // A plain 16-bit PCM WAV file; none for anything else or a cut-off file.
    static std::optional<Clip> decodeWav(const QByteArray& bytes);
};

}  // namespace marovelle
