#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace marovelle {

// The Mixcloud account connection. The application owns the one instance;
// main thread only.
// A sign-in redirect is taken only while an authorisation that this program started
// waits for it and the redirect carries that authorisation's `state`; any other code is
// refused, so a link from elsewhere cannot connect a foreign account.
class MixcloudStore : public QObject {
    Q_OBJECT

public:
    explicit MixcloudStore(QObject* parent = nullptr);
    ~MixcloudStore() override;

    // The "code" of "marovelle://mixcloud?code=…" (scheme and host in any case) when it
    // has at most 512 letters, digits, "-" and "_"; none otherwise.
    static std::optional<QString> authorizationCode(const QUrl& url);
    // The redirect's "state" item; none when absent or empty.
    static std::optional<QString> authorizationState(const QUrl& url);

    // The `state` of the authorisation this program started and waits for; none while none waits.
    const std::optional<QString>& pendingState() const { return m_pendingState; }

    // Takes the redirect's code when it answers the pending authorisation; false (and
    // nothing changes) otherwise.
    bool completeAuthorization(const QString& code, const std::optional<QString>& state);

signals:
    void authorizationCompleted(const QString& code);

private:
    std::optional<QString> m_pendingState;
};

}  // namespace marovelle
