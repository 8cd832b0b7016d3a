#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "account/AccountStatus.h"

namespace marovelle {

// The account state object: who is signed in and the account's last message.
// One per process, built by the application; main thread only.
class AccountManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY statusChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)

public:
    explicit AccountManager(QObject* parent = nullptr);
    ~AccountManager() override;

    const AccountStatus& status() const { return m_status; }
    bool signedIn() const { return m_status.isSignedIn(); }
    const std::optional<QString>& message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }

    // Starts watching the session storage; does nothing while the watch runs.
    void startSessionWatch();
    bool sessionWatchRunning() const { return m_watching; }

    // Told by the session storage whenever it could not keep or read the session.
    void sessionStorageFailed();

signals:
    void statusChanged();
    void messageChanged();

private:
    void setMessage(const std::optional<QString>& message);

    AccountStatus m_status;
    std::optional<QString> m_message;
    bool m_watching = false;
    bool m_storageFailed = false;
};

}  // namespace marovelle
