#include "services/MixcloudStore.h"

#include <QUrlQuery>

namespace marovelle {

namespace {

bool isCodeCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'_';
}

std::optional<QString> redirectItem(const QUrl& url, const QString& name) {
    if (url.scheme().toLower() != u"marovelle" || url.host().toLower() != u"mixcloud")
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

MixcloudStore::MixcloudStore(QObject* parent) : QObject(parent) {}

MixcloudStore::~MixcloudStore() = default;

std::optional<QString> MixcloudStore::authorizationCode(const QUrl& url) {
    const auto code = redirectItem(url, QStringLiteral("code"));
    if (!code || code->isEmpty() || code->size() > 512)
        return std::nullopt;
    for (const QChar c : *code)
        if (!isCodeCharacter(c))
            return std::nullopt;
    return code;
}

std::optional<QString> MixcloudStore::authorizationState(const QUrl& url) {
    auto state = redirectItem(url, QStringLiteral("state"));
    if (!state || state->isEmpty())
        return std::nullopt;
    return state;
}

bool MixcloudStore::completeAuthorization(const QString& code, const std::optional<QString>& state) {
    if (!m_pendingState || !state || *state != *m_pendingState)
        return false;
    m_pendingState.reset();
    emit authorizationCompleted(code);
    return true;
}

}  // namespace marovelle
