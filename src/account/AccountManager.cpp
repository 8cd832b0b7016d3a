#include "account/AccountManager.h"

#include "text/TextLookup.h"

namespace marovelle {

AccountManager::AccountManager(QObject* parent) : QObject(parent) {}

AccountManager::~AccountManager() = default;

void AccountManager::startSessionWatch() {
    if (m_watching)
        return;
    m_watching = true;
    // A failure recorded before the watch started is reported now.
    if (m_storageFailed)
        sessionStorageFailed();
}

void AccountManager::sessionStorageFailed() {
    m_storageFailed = true;
    if (!m_watching)
        return;
    setMessage(localizedText(QStringLiteral(
        "Deine Anmeldung konnte nicht im macOS-Schlüsselbund gesichert oder geladen werden. Entsperre den "
        "Schlüsselbund und melde dich erneut an.")));
}

void AccountManager::setMessage(const std::optional<QString>& message) {
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

}  // namespace marovelle
