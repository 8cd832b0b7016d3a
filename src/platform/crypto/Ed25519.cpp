#include "platform/crypto/Ed25519.h"

#include "text/TextLookup.h"

#include <openssl/evp.h>

#include <memory>

namespace marovelle {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

const unsigned char* bytes(QByteArrayView data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

}  // namespace

QString Ed25519::description(Error error) {
    switch (error) {
        case Error::failed: return localizedText(QStringLiteral("Die Ed25519-Signatur konnte nicht berechnet werden."));
        case Error::invalidKey: return localizedText(QStringLiteral("Der Ed25519-Schlüssel ist ungültig."));
    }
    return {};
}

std::expected<Ed25519::KeyPair, Ed25519::Error> Ed25519::generateKeyPair() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return std::unexpected(Error::failed);
    KeyPair pair{QByteArray(keySize, Qt::Uninitialized), QByteArray(keySize, Qt::Uninitialized)};
    size_t publicLength = keySize;
    size_t privateLength = keySize;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                                    &publicLength) != 1 ||
        EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(pair.privateKey.data()),
                                     &privateLength) != 1 ||
        publicLength != size_t(keySize) || privateLength != size_t(keySize))
        return std::unexpected(Error::failed);
    return pair;
}

std::expected<QByteArray, Ed25519::Error> Ed25519::publicKeyFor(QByteArrayView privateKey) {
    if (privateKey.size() != keySize)
        return std::unexpected(Error::invalidKey);
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey), size_t(keySize)));
    if (!key)
        return std::unexpected(Error::invalidKey);
    QByteArray publicKey(keySize, Qt::Uninitialized);
    size_t length = size_t(keySize);
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1 ||
        length != size_t(keySize))
        return std::unexpected(Error::failed);
    return publicKey;
}

std::expected<QByteArray, Ed25519::Error> Ed25519::sign(QByteArrayView privateKey, QByteArrayView message) {
    if (privateKey.size() != keySize)
        return std::unexpected(Error::invalidKey);
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey), size_t(keySize)));
    if (!key)
        return std::unexpected(Error::invalidKey);
    Context context(EVP_MD_CTX_new());
    QByteArray signature(signatureSize, Qt::Uninitialized);
    size_t length = size_t(signatureSize);
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes(message),
                       size_t(message.size())) != 1 ||
        length != size_t(signatureSize))
        return std::unexpected(Error::failed);
    return signature;
}

bool Ed25519::verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature) {
    if (publicKey.size() != keySize || signature.size() != signatureSize)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(keySize)));
    Context context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), bytes(signature), size_t(signatureSize), bytes(message),
                            size_t(message.size())) == 1;
}

}  // namespace marovelle
