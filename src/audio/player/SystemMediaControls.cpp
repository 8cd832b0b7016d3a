#include "audio/player/SystemMediaControls.h"

#include "audio/player/Player.h"

namespace marovelle {

SystemMediaControls::SystemMediaControls(QObject* parent) : QObject(parent) {}

SystemMediaControls::~SystemMediaControls() = default;

void SystemMediaControls::attach(Player* player, QObject* ui, QObject* engine) {
    m_player = player;
    m_ui = ui;
    m_engine = engine;
    if (!m_attached) {
        m_attached = true;
        emit attachedChanged();
    }
}

void SystemMediaControls::detach() {
    m_player = nullptr;
    m_ui = nullptr;
    m_engine = nullptr;
    if (m_attached) {
        m_attached = false;
        emit attachedChanged();
    }
}

}  // namespace marovelle
