#include "b2b/session/B2BSession.h"

#include "text/TextLookup.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

B2BSession::B2BSession(QObject* parent) : QObject(parent) {}

B2BSession::~B2BSession() = default;

void B2BSession::openInvitationLink(const QUrl& link) {
    const auto invitation = B2BInvitation::parse(link.toString(QUrl::FullyEncoded));
    if (!invitation)
        return;
    if (m_role != Role::none && m_phase != Phase::idle && m_phase != Phase::failed) {
        setNotice(localizedText(
            QStringLiteral("Verlasse erst das aktuelle Set, bevor du eine andere Einladung öffnest.")));
        return;
    }
    setNotice(std::nullopt);
    m_pendingInvitation = invitation;
    emit invitationOpened();
}

void B2BSession::setRole(Role role) {
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged();
}

void B2BSession::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void B2BSession::setNotice(const std::optional<QString>& notice) {
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

}  // namespace marovelle
