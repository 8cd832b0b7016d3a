#pragma once

#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "b2b/protocol/B2BDeckState.h"
#include "b2b/protocol/B2BExactNumbers.h"

namespace marovelle {

// The whole visible state of the host's DJ engine, sent 30 times a second.
struct B2BSnapshot {
    quint64 revision = 0;                  // grows by one per snapshot
    double hostTime = 0;                   // host media clock, seconds
    std::vector<B2BDeckState> decks;       // one "A" and one "B", any order
    std::map<QString, double> parameters;  // the 6 mixer parameters by name
    QString masterSide = QStringLiteral("A");
    std::vector<float> levels = {0, 0};    // master meter, left then right, linear
    bool autoDJ = false;
    std::optional<QString> autoFade;       // side a running automatic crossfade heads to
    QString headphoneRouting = QStringLiteral("off");  // unknown names count as "off"
    QString headphoneState = QStringLiteral("off");
    bool recording = false;
    double recordingSeconds = 0;
    QString allowedDeck = QStringLiteral("both");  // "both", "A" or "B"
    bool allowMixer = false;
    quint64 processedSequence = 0;         // the command gate's sequence, 0 without a gate
    QString waveformStyle = QStringLiteral("pioneer");

    // All checks in their fixed order; an invalid snapshot is dropped whole.
    bool isValid() const;

    bool operator==(const B2BSnapshot&) const = default;

    // `at`: where the value stands in its document, for its unsigned numbers.
    static B2BSnapshot fromJson(const QJsonValue& v, const B2BExactNumbers& at = {});  // throws CodingError
    QJsonValue toJson(const B2BExactNumbers& at = {}) const;
};

}  // namespace marovelle
