#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "audio/player/Player.h"
#include "audio/resume/SessionPositions.h"

namespace marovelle {

// "resume-session.json": what the player, the party screen or the decks were playing, so
// that the next start can offer to go on.
struct SessionSnapshot {
    enum class Mode { player, party, dj };

    struct Source {
        QString kind;  // "library", "community", "selection", "sets", "playlist", "smartPlaylist"
        std::optional<QUuid> id;

        static Source from(const Player::QueueSource& source);
        Player::QueueSource queueSource() const;
        static Source fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Source&) const = default;
    };

    // What a track was called, so that an offer can name one that is gone.
    struct Label {
        QString title;
        std::optional<QString> artist;

        // "Artist – Title", each left out when empty.
        QString line() const;
        static Label fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Label&) const = default;
    };

    struct PlayerPart {
        Source source;
        QString name;
        std::vector<QUuid> queue;
        std::vector<QUuid> order;
        std::vector<QUuid> manual;
        std::vector<QUuid> guests;
        std::vector<QUuid> excluded;
        QUuid current;
        Label label;
        double position = 0;

        // The sets as sorted lists, so the same state always gives the same document.
        static PlayerPart from(const Player::SessionState& state);
        static PlayerPart from(const Player::SessionIDs& state);
        static PlayerPart fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const PlayerPart&) const = default;
    };

    struct DeckPart {
        QString side;
        QUuid track;
        Label label;
        double position = 0;

        static DeckPart fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const DeckPart&) const = default;
    };

    struct AutoDJPart {
        QString name;
        std::vector<QUuid> upNext;
        QString activeSide;

        static AutoDJPart fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const AutoDJPart&) const = default;
    };

    qint64 format = 1;
    qint64 reader = 1;
    QDateTime saved;
    bool endedCleanly = false;
    Mode mode = Mode::player;
    std::optional<PlayerPart> player;
    std::vector<DeckPart> decks;
    std::optional<AutoDJPart> autoDJ;

    std::vector<SessionPositions::Entry> positionEntries() const;
    // Positions saved strictly later replace those of the same track in the same place.
    SessionSnapshot applyingPositions(const SessionPositions& positions) const;
    // The deck party mode goes on with.
    const DeckPart* activeDeck() const;
    // Equal but for the times and the positions.
    bool structurallyEquals(const SessionSnapshot& other) const;

    // Lenient at the top level, strict inside the parts.
    static SessionSnapshot fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const SessionSnapshot&) const = default;
};

}  // namespace marovelle
