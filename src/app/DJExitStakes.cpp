#include "app/DJExitStakes.h"

#include "text/TextLookup.h"

namespace marovelle {

DJExitStakes DJExitStakes::collect(const Sources& sources) {
    DJExitStakes stakes;
    for (const auto& deck : sources.decks) {
        if (!deck.isPlaying)
            continue;
        stakes.playing << (deck.trackTitle ? *deck.trackTitle
                                           : localizedText(QStringLiteral("Deck {0}"), {deck.letter}));
    }
    stakes.recording = sources.isRecording;
    stakes.room = sources.roomCode;
    // A guest's set goes on with its host; only the host's leaving ends it.
    if (const auto& b2b = sources.backToBack;
        b2b && b2b->role == Sources::BackToBack::Role::host && b2b->live)
        stakes.partner = b2b->peerName;
    return stakes;
}

QString DJExitStakes::question() const {
    switch (playing.size()) {
        case 0: return localizedText(QStringLiteral("DJ-Modus wirklich beenden?"));
        case 1: return localizedText(QStringLiteral("„{0}“ läuft – wirklich beenden?"), {playing.first()});
        default: return localizedText(QStringLiteral("Beide Decks laufen – wirklich beenden?"));
    }
}

QStringList DJExitStakes::consequences() const {
    QStringList lines;
    if (playing.size() == 1)
        lines << localizedText(QStringLiteral("Der Titel spielt im Player weiter, an derselben Stelle."));
    else if (playing.size() >= 2)
        lines << localizedText(QStringLiteral("Der lautere Titel spielt im Player weiter – das andere Deck hört auf."));
    if (recording)
        lines << localizedText(QStringLiteral("Die laufende Aufnahme wird beendet und gesichert."));
    if (room)
        lines << localizedText(QStringLiteral("Dein Gästeraum {0} schließt, und deine Gäste verlieren ihn."), {*room});
    if (partner)
        lines << localizedText(QStringLiteral("{0} wird getrennt – euer B2B-Set endet."), {*partner});
    return lines;
}

}  // namespace marovelle
