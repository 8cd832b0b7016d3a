#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "audio/player/Player.h"

namespace marovelle {

// The source the library player is playing from, for every view below the main window's
// root: a playlist, a smart playlist, the library, community, a selection or the sets, and
// none while the player is paused or stopped. Views read it as "playingSource".
class PlayingSourceProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    Q_PROPERTY(bool playing READ playing NOTIFY playingSourceChanged)
    // Player::QueueSource::Kind, or -1 for none.
    Q_PROPERTY(int kind READ kind NOTIFY playingSourceChanged)
    // The playlist's id for the two playlist kinds; empty otherwise.
    Q_PROPERTY(QString id READ idText NOTIFY playingSourceChanged)

public:
    explicit PlayingSourceProvider(Player& player, QObject* parent = nullptr);

    const std::optional<Player::QueueSource>& playingSource() const { return m_source; }
    bool playing() const { return m_source.has_value(); }
    int kind() const { return m_source ? int(m_source->kind) : -1; }
    QString idText() const;

    static std::optional<Player::QueueSource> playingSourceFor(bool isPlaying, const Player::QueueSource& source);

signals:
    // Only when the source read by the views changed.
    void playingSourceChanged();

private:
    void follow();

    QPointer<Player> m_player;
    std::optional<Player::QueueSource> m_source;
};

}  // namespace marovelle
