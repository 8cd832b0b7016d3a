#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

#include "b2b/protocol/B2BAnnotations.h"
#include "b2b/protocol/B2BExactNumbers.h"
#include "b2b/protocol/B2BTrack.h"
#include "library/model/DJMemory.h"

namespace marovelle {

// One host deck as the guest mirrors it. Times are seconds of track time.
struct B2BDeckState {
    QString side = QStringLiteral("A");   // "A" or "B"; checked by the snapshot
    QUuid generation;                      // renewed on every load and restart after the end
    std::optional<B2BTrack> track;
    double duration = 0;
    double position = 0;
    double speed = 0;
    float level = 0;
    bool playing = false;
    bool loading = false;
    std::optional<QString> error;
    std::optional<double> bpm;
    std::map<QString, double> parameters;  // the 26 deck parameters by name
    double cuePoint = 0;
    std::vector<std::optional<double>> cues = std::vector<std::optional<double>>(8);
    double gridOffset = 0;
    bool gridDetected = false;
    double gridConfidence = 0;
    std::optional<double> firstKick;
    QString sync = QStringLiteral("off");  // "off", "matched", "tempo", "locked"
    std::optional<QString> syncMessage;
    bool syncDrifted = false;
    std::optional<double> loopBeats;
    double loopStart = 0;
    std::optional<double> loopIn;
    std::vector<DJMemory::SavedLoop> savedLoops;
    std::optional<double> rollBeats;
    std::optional<QString> effect;
    qint64 fxKind = 0;
    double fxBeats = 1;
    bool fxActive = false;
    QString mixerMode = QStringLiteral("EQ");  // "EQ" or "STEMS"
    qint64 lowerStem = 0;
    bool stemsReady = false;
    bool stemsLoading = false;
    std::optional<QString> stemError;
    std::vector<float> stemGains = {1, 1, 1, 1};
    std::optional<qint64> stemSolo;
    std::optional<QUuid> waveformID;
    std::optional<QUuid> stemWaveformID;
    quint64 appliedSerial = 0;
    B2BAnnotations annotations;
    bool fxTailActive = false;

    // Every bound of the deck state; the side is left to the snapshot.
    bool isValid() const;

    bool operator==(const B2BDeckState&) const = default;

    // `at`: where the value stands in its document, for its unsigned numbers.
    static B2BDeckState fromJson(const QJsonValue& v, const B2BExactNumbers& at = {});  // throws CodingError
    QJsonValue toJson(const B2BExactNumbers& at = {}) const;
};

}  // namespace marovelle
