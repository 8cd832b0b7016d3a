#include <gtest/gtest.h>

#include "platform/crypto/Ed25519.h"

namespace marovelle {
namespace {

// RFC 8032, section 7.1, test 1 (empty message).
const QByteArray rfcSecret = QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const QByteArray rfcPublic = QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const QByteArray rfcSignature = QByteArray::fromHex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46b"
    "d25bf5f0595bbe24655141438e7a100b");

TEST(Ed25519, MatchesTheRfcVector) {
    const auto signature = Ed25519::sign(rfcSecret, QByteArrayView());
    ASSERT_TRUE(signature);
    EXPECT_EQ(*signature, rfcSignature);
    EXPECT_TRUE(Ed25519::verify(rfcPublic, QByteArrayView(), rfcSignature));
    EXPECT_EQ(Ed25519::publicKeyFor(rfcSecret), rfcPublic);
}

TEST(Ed25519, GeneratedKeysSignAndOnlyTheRightMessageVerifies) {
    const auto pair = Ed25519::generateKeyPair();
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->publicKey.size(), 32);
    ASSERT_EQ(pair->privateKey.size(), 32);
    const auto other = Ed25519::generateKeyPair();
    ASSERT_TRUE(other);
    EXPECT_NE(pair->publicKey, other->publicKey);

    const QByteArray message("fingerprint");
    const auto signature = Ed25519::sign(pair->privateKey, message);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(Ed25519::verify(pair->publicKey, message, *signature));
    EXPECT_FALSE(Ed25519::verify(pair->publicKey, QByteArray("fingerprinT"), *signature));
    EXPECT_FALSE(Ed25519::verify(other->publicKey, message, *signature));
    QByteArray flipped = *signature;
    flipped[10] = char(flipped[10] ^ 1);
    EXPECT_FALSE(Ed25519::verify(pair->publicKey, message, flipped));
}

TEST(Ed25519, MalformedKeysAndSignaturesAreRefused) {
    EXPECT_EQ(Ed25519::sign(QByteArray(31, 'k'), "m").error(), Ed25519::Error::invalidKey);
    EXPECT_FALSE(Ed25519::verify(rfcPublic.left(31), QByteArrayView(), rfcSignature));
    EXPECT_FALSE(Ed25519::verify(rfcPublic, QByteArrayView(), rfcSignature.left(63)));
    EXPECT_FALSE(Ed25519::verify(QByteArray(32, '\0'), QByteArrayView(), QByteArray(64, '\0')));
}

}  // namespace
}  // namespace marovelle
