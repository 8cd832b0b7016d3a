#pragma once

#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

namespace marovelle {

// What the conversion did to a track's audio and what the analyses found in it.
struct AudioAnalysis {
    std::optional<double> loudness;  // LUFS
    std::optional<double> truePeak;  // dBTP
    double gain = 0;                 // dB applied at conversion
    bool limited = false;            // gain held at the headroom (limiter not allowed)
    bool limiterUsed = false;        // full gain with the limiter
    double trimmedStart = 0;         // seconds of silence cut
    double trimmedEnd = 0;
    std::optional<double> bpm;
    std::optional<qint64> key;       // 0–11 major, 12–23 minor

    enum class CodingKeys { loudness, truePeak, gain, limited, limiterUsed, trimmedStart, trimmedEnd, bpm, key };
    static constexpr std::array<CodingKeys, 9> allCodingKeys{
        CodingKeys::loudness, CodingKeys::truePeak,     CodingKeys::gain,       CodingKeys::limited, CodingKeys::limiterUsed,
        CodingKeys::trimmedStart, CodingKeys::trimmedEnd, CodingKeys::bpm, CodingKeys::key};
    static QLatin1StringView keyText(CodingKeys key);
    // Any other text maps to no key.
    static std::optional<CodingKeys> codingKey(QStringView text);

    // "+1,5 dB · 2,3 s Stille weg"; empty when the conversion changed nothing worth naming.
    QString summaryText() const;
    // The tempo with one decimal and a point, whatever the interface language.
    std::optional<QString> bpmText() const;

    // Fills a missing key and tempo from the background analysis; found values stay. A
    // track without analysis gets a record even when both are none.
    static void fillKeyAndTempo(std::optional<AudioAnalysis>& analysis, std::optional<qint64> key,
                                std::optional<double> tempo);

    static AudioAnalysis fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const AudioAnalysis&) const = default;
};

}  // namespace marovelle
