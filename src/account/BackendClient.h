#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace marovelle {

// The one client of the hosted backend. For now it carries only the project's address and
// publishable key and the anonymous posts built from them; until the account service gives it
// a configuration it refuses to send anything. Main thread.
class BackendClient : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        QUrl projectURL;          // absolute
        QString publishableKey;   // sent as "apikey"
        bool isValid() const { return projectURL.isValid() && !projectURL.isRelative() && !publishableKey.isEmpty(); }
    };
    enum class Error { notConfigured, badServerResponse, transport };

    explicit BackendClient(std::optional<Configuration> configuration = std::nullopt, QObject* parent = nullptr);
    ~BackendClient() override;

    // Nothing while the client has no valid configuration.
    std::optional<QUrl> backendProjectURL() const;
    QString backendPublishableKey() const;

    // The anonymous JSON post of `path` below the project address: apikey and content type only,
    // no credentials or cookies, a 10 s timeout.
    std::optional<QNetworkRequest> anonymousRequest(const QString& path) const;
    // Any 2xx answer is success; the body is ignored.
    void postAnonymous(const QString& path, const QByteArray& body, std::function<void(std::expected<void, Error>)> done);

private:
    std::optional<Configuration> m_configuration;
    QNetworkAccessManager* m_network = nullptr;
};

}  // namespace marovelle
