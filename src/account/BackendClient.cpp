#include "account/BackendClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace marovelle {

BackendClient::BackendClient(std::optional<Configuration> configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)) {}

BackendClient::~BackendClient() = default;

std::optional<QUrl> BackendClient::backendProjectURL() const {
    if (!m_configuration || !m_configuration->isValid())
        return std::nullopt;
    return m_configuration->projectURL;
}

QString BackendClient::backendPublishableKey() const {
    return m_configuration && m_configuration->isValid() ? m_configuration->publishableKey : QString();
}

std::optional<QNetworkRequest> BackendClient::anonymousRequest(const QString& path) const {
    const auto base = backendProjectURL();
    if (!base)
        return std::nullopt;
    QUrl url = *base;
    QString basePath = url.path();
    if (!basePath.endsWith(u'/'))
        basePath += u'/';
    url.setPath(basePath + path);
    QNetworkRequest request(url);
    request.setRawHeader("apikey", backendPublishableKey().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(10'000);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    return request;
}

void BackendClient::postAnonymous(const QString& path, const QByteArray& body,
                                  std::function<void(std::expected<void, Error>)> done) {
    const auto request = anonymousRequest(path);
    if (!request) {
        done(std::unexpected(Error::notConfigured));
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_network->post(*request, body);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const int code = status.toInt();
            if (code >= 200 && code <= 299)
                done({});
            else
                done(std::unexpected(Error::badServerResponse));
            return;
        }
        done(std::unexpected(reply->error() == QNetworkReply::NoError ? Error::badServerResponse : Error::transport));
    });
}

}  // namespace marovelle
