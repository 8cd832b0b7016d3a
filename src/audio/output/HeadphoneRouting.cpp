#include "audio/output/HeadphoneRouting.h"

#include "text/TextLookup.h"

namespace marovelle {

QString rawValue(HeadphoneRouting routing) {
    switch (routing) {
    case HeadphoneRouting::off: return QStringLiteral("off");
    case HeadphoneRouting::device: return QStringLiteral("device");
    case HeadphoneRouting::channels: return QStringLiteral("channels");
    case HeadphoneRouting::split: return QStringLiteral("split");
    }
    return QStringLiteral("off");
}

std::optional<HeadphoneRouting> headphoneRoutingFromRaw(const QString& raw) {
    for (const HeadphoneRouting routing : kAllHeadphoneRoutings)
        if (rawValue(routing) == raw)
            return routing;
    return std::nullopt;
}

HeadphoneRouting headphoneRoutingOrOff(const std::optional<QString>& raw) {
    if (!raw)
        return HeadphoneRouting::off;
    return headphoneRoutingFromRaw(*raw).value_or(HeadphoneRouting::off);
}

QString title(HeadphoneRouting routing) {
    switch (routing) {
    case HeadphoneRouting::off: return localizedText(QStringLiteral("Aus"));
    case HeadphoneRouting::device: return localizedText(QStringLiteral("Eigenes Gerät"));
    case HeadphoneRouting::channels: return localizedText(QStringLiteral("Eigene Kanäle"));
    case HeadphoneRouting::split: return localizedText(QStringLiteral("Split (links Master, rechts Cue)"));
    }
    return {};
}

QString detail(HeadphoneRouting routing) {
    switch (routing) {
    case HeadphoneRouting::off:
        return localizedText(QStringLiteral("Nur der Master. Die CUE-Tasten sind ohne Funktion."));
    case HeadphoneRouting::device:
        return localizedText(QStringLiteral("Kopfhörer an einem zweiten Gerät, etwa USB-C. Boxen und Kopfhörer laufen "
                                            "probengenau im selben Takt."));
    case HeadphoneRouting::channels:
        return localizedText(QStringLiteral(
            "DJ-Controller oder Soundkarte mit vier Ausgängen: Master auf 1/2, Kopfhörer auf 3/4."));
    case HeadphoneRouting::split:
        return localizedText(
            QStringLiteral("Ein Stereo-Ausgang, geteilt: links der Master in Mono, rechts das Vorhören."));
    }
    return {};
}

} // namespace marovelle
