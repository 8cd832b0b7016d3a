#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace marovelle {

// What leaving DJ mode would interrupt, taken as a snapshot when the user asks to leave.
struct DJExitStakes {
    QStringList playing;  // per playing deck, A first: its track's title, or "Deck A"/"Deck B"
    bool recording = false;
    std::optional<QString> room;     // the code of the live room the user hosts
    std::optional<QString> partner;  // the back-to-back partner while this side hosts a live set

    // What the stakes are gathered from; the wiring reads it off the DJ engine, the
    // live-room store and the back-to-back session.
    struct Sources {
        struct Deck {
            QString letter;  // "A" or "B"
            bool isPlaying = false;
            std::optional<QString> trackTitle;  // none when no track is loaded
        };
        struct BackToBack {
            enum class Role { none, host, guest };
            Role role = Role::none;
            bool live = false;
            QString peerName;
        };
        std::array<Deck, 2> decks{Deck{QStringLiteral("A"), false, std::nullopt},
                                  Deck{QStringLiteral("B"), false, std::nullopt}};
        bool isRecording = false;
        std::optional<QString> roomCode;
        std::optional<BackToBack> backToBack;  // none when there is no session
    };

    static DJExitStakes collect(const Sources& sources);

    bool isEmpty() const { return playing.isEmpty() && !recording && !room && !partner; }
    // The confirmation's title and its lines, in the interface language.
    QString question() const;
    QStringList consequences() const;

    bool operator==(const DJExitStakes&) const = default;
};

}  // namespace marovelle
