#include "services/AppUpdater.h"

#include <QLoggingCategory>

#include "audio/player/Player.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

namespace {
Q_LOGGING_CATEGORY(lcUpdater, "marovelle.updater")
}

AppUpdater::AppUpdater(QObject* parent) : QObject(parent) {}

AppUpdater::~AppUpdater() = default;

void AppUpdater::start(Player* player, QObject* engine, LibraryManager* manager, QObject* ui) {
    m_player = player;
    m_engine = engine;
    m_manager = manager;
    m_ui = ui;
    m_started = true;
}

bool AppUpdater::interceptTermination() {
    if (!m_installOnQuit)
        return false;
    m_installOnQuit = false;
    qCInfo(lcUpdater) << "Termination cancelled before the installer committed";
    return true;
}

}  // namespace marovelle
