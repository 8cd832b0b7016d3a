#include "audio/midi/MIDIEncoding.h"

#include <array>

namespace marovelle::midiencoding {

namespace {
constexpr std::array<const char*, 8> kNames{"absolute7",    "absolute14",     "pitchBend14",  "relativeOffset",
                                            "relativeTwos", "relativeSigned", "relativeAuto", "button"};
}

QString rawValue(MIDIEncoding e) { return QString::fromLatin1(kNames[std::size_t(e)]); }

std::optional<MIDIEncoding> fromRawValue(const QString& raw) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (raw == QLatin1StringView(kNames[i]))
            return MIDIEncoding(i);
    return std::nullopt;
}

}  // namespace marovelle::midiencoding
