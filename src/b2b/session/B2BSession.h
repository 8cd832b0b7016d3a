#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

#include "b2b/protocol/B2BInvitation.h"

namespace marovelle {

class LibraryManager;

// The back-to-back session: the application owns the one instance. The application's
// engine, library store and UI state are handed in as weak references; the session never
// keeps them alive. Main thread only.
class B2BSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString peerName READ peerName NOTIFY peerNameChanged)

public:
    enum class Role { none, host, guest };
    enum class Phase { idle, preparing, inviting, connecting, approval, live, reconnecting, failed };

    explicit B2BSession(QObject* parent = nullptr);
    ~B2BSession() override;

    // The DJ engine, the library store and the application's own UI state.
    QPointer<QObject> host;
    QPointer<LibraryManager> manager;
    QPointer<QObject> localUI;

    Role role() const { return m_role; }
    Phase phase() const { return m_phase; }
    const QString& peerName() const { return m_peerName; }
    const std::optional<QString>& notice() const { return m_notice; }
    // The invitation opened last and not yet taken up.
    const std::optional<B2BInvitation>& pendingInvitation() const { return m_pendingInvitation; }

    // An invitation link opened from outside. While a set is running it is refused with a notice.
    void openInvitationLink(const QUrl& link);

signals:
    void roleChanged();
    void phaseChanged();
    void peerNameChanged();
    void noticeChanged();
    void invitationOpened();

protected:
    void setRole(Role role);
    void setPhase(Phase phase);

private:
    void setNotice(const std::optional<QString>& notice);

    Role m_role = Role::none;
    Phase m_phase = Phase::idle;
    QString m_peerName;
    std::optional<QString> m_notice;
    std::optional<B2BInvitation> m_pendingInvitation;
};

}  // namespace marovelle
