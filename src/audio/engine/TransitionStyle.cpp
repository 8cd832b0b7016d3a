#include "audio/engine/TransitionStyle.h"

#include "text/TextLookup.h"

namespace marovelle::transitionstyle {

QString rawValue(TransitionStyle style) {
    switch (style) {
    case TransitionStyle::smart: return QStringLiteral("smart");
    case TransitionStyle::blend: return QStringLiteral("blend");
    case TransitionStyle::bassSwap: return QStringLiteral("bassSwap");
    case TransitionStyle::filter: return QStringLiteral("filter");
    case TransitionStyle::echoOut: return QStringLiteral("echoOut");
    case TransitionStyle::cut: return QStringLiteral("cut");
    case TransitionStyle::backspin: return QStringLiteral("backspin");
    }
    return {};
}

std::optional<TransitionStyle> fromRaw(const QString& raw) {
    for (const TransitionStyle style : allCases)
        if (rawValue(style) == raw)
            return style;
    return std::nullopt;
}

QString title(TransitionStyle style) {
    switch (style) {
    case TransitionStyle::smart: return QStringLiteral("Smart");
    case TransitionStyle::blend: return localizedText(QStringLiteral("Weich"));
    case TransitionStyle::bassSwap: return localizedText(QStringLiteral("Bass-Tausch"));
    case TransitionStyle::filter: return localizedText(QStringLiteral("Filter-Fahrt"));
    case TransitionStyle::echoOut: return QStringLiteral("Echo-Out");
    case TransitionStyle::cut: return localizedText(QStringLiteral("Schnitt"));
    case TransitionStyle::backspin: return QStringLiteral("Backspin");
    }
    return {};
}

QString detail(TransitionStyle style) {
    switch (style) {
    case TransitionStyle::smart:
        return localizedText(QStringLiteral("Wählt je nach Tempo, Tonart und Energie den passenden Übergang"));
    case TransitionStyle::blend: return localizedText(QStringLiteral("Gleichmäßig überblenden, taktgenau"));
    case TransitionStyle::bassSwap:
        return localizedText(QStringLiteral("Beide laufen, zur Hälfte wird der Bass getauscht – der Club-Klassiker"));
    case TransitionStyle::filter:
        return localizedText(
            QStringLiteral("Der alte Titel verschwindet im Hochpass, der neue öffnet sich aus dem Tiefpass"));
    case TransitionStyle::echoOut:
        return localizedText(QStringLiteral("Der alte Titel verhallt im Takt, der neue setzt auf dem nächsten Takt ein"));
    case TransitionStyle::cut: return localizedText(QStringLiteral("Harter Wechsel genau auf dem Takt"));
    case TransitionStyle::backspin:
        return localizedText(QStringLiteral("Die Platte wird zurückgerissen, der neue Titel knallt rein"));
    }
    return {};
}

bool isLong(TransitionStyle style) {
    return style == TransitionStyle::blend || style == TransitionStyle::bassSwap || style == TransitionStyle::filter;
}

} // namespace marovelle::transitionstyle
