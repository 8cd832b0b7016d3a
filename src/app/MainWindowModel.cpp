#include "app/MainWindowModel.h"

#include "app/UIState.h"
#include "text/TextLookup.h"

namespace marovelle {

MainWindowModel::MainWindowModel(UIState& ui, QObject* parent) : QObject(parent), m_ui(ui) {
    connect(&m_ui, &UIState::djModeChanged, this, &MainWindowModel::follow);
    connect(&m_ui, &UIState::partyModeChanged, this, &MainWindowModel::follow);
    follow();
}

MainWindowModel::Mode MainWindowModel::modeFor(bool djMode, bool partyMode) {
    if (djMode)
        return DJ;
    return partyMode ? Party : Library;
}

QString MainWindowModel::stageTitle() const {
    switch (m_mode) {
    case DJ:
        return localizedText(QStringLiteral("DJ-Modus"));
    case Party:
        return localizedText(QStringLiteral("Party-Modus"));
    case Library:
        break;
    }
    return {};
}

QString MainWindowModel::stageMessage() const {
    return liveShown() ? comingSoon() : QString();
}

QString MainWindowModel::comingSoon() const {
    return localizedText(QStringLiteral("Diese Ansicht kommt noch."));
}

QString MainWindowModel::backTitle() const {
    return localizedText(QStringLiteral("Zur Bibliothek"));
}

void MainWindowModel::backToLibrary() {
    m_ui.setDjMode(false);
    m_ui.setPartyMode(false);
}

void MainWindowModel::follow() {
    const Mode mode = modeFor(m_ui.djMode(), m_ui.partyMode());
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

}  // namespace marovelle
