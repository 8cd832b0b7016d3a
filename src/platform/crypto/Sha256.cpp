#include "platform/crypto/Sha256.h"

#include "text/TextLookup.h"

#include <openssl/evp.h>

namespace marovelle {

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    failed_ = context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(QByteArrayView data) {
    if (failed_ || !context_ || data.isEmpty())
        return;
    if (EVP_DigestUpdate(context_->md, data.data(), static_cast<size_t>(data.size())) != 1)
        failed_ = true;
}

std::expected<QByteArray, Sha256::Error> Sha256::finalize() {
    if (!context_)
        return std::unexpected(Error::finished);
    // The context goes with the first call, so a second one can't hand out a digest of nothing.
    const std::unique_ptr<Context> context = std::move(context_);
    if (failed_)
        return std::unexpected(Error::failed);
    QByteArray digest(digestSize, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context->md, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1 ||
        length != digestSize)
        return std::unexpected(Error::failed);
    return digest;
}

std::expected<QString, Sha256::Error> Sha256::finalizeHex() {
    const auto digest = finalize();
    if (!digest)
        return std::unexpected(digest.error());
    return hex(*digest);
}

std::expected<QByteArray, Sha256::Error> Sha256::hash(QByteArrayView data) {
    Sha256 sha;
    sha.update(data);
    return sha.finalize();
}

QString Sha256::description(Error error) {
    switch (error) {
    case Error::failed:
        return localizedText(QStringLiteral("Die SHA-256-Prüfsumme konnte nicht berechnet werden."));
    case Error::finished:
        return localizedText(QStringLiteral("Die SHA-256-Prüfsumme wurde bereits abgeschlossen."));
    }
    return {};
}

QString Sha256::hex(QByteArrayView digest) {
    return QString::fromLatin1(digest.toByteArray().toHex());
}

}  // namespace marovelle
