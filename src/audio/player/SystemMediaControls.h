#pragma once

#include <QObject>
#include <QPointer>

namespace marovelle {

class Player;

// The desktop's Now Playing information and remote commands, following the player,
// the UI state and the DJ engine, all held weakly. The application owns
// the one instance; main thread only.
class SystemMediaControls : public QObject {
    Q_OBJECT

public:
    explicit SystemMediaControls(QObject* parent = nullptr);
    ~SystemMediaControls() override;

    void attach(Player* player, QObject* ui, QObject* engine);
    // Removes the Now Playing information and the remote commands.
    void detach();
    bool isAttached() const { return m_attached; }

signals:
    void attachedChanged();

private:
    QPointer<Player> m_player;
    QPointer<QObject> m_ui;
    QPointer<QObject> m_engine;
    bool m_attached = false;
};

}  // namespace marovelle
