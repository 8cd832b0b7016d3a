#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "platform/crypto/Sha256.h"

namespace marovelle {
namespace {

QString hexOf(const QByteArray& data) {
    Sha256 sha;
    sha.update(data);
    return sha.finalizeHex().value();
}

TEST(Sha256Test, KnownVectors) {
    // FIPS 180-4 examples.
    EXPECT_EQ(hexOf({}), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(hexOf("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(hexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
}

TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
    QByteArray data;
    for (int i = 0; i < 100000; ++i)
        data.append(char(i * 31 + (i >> 7)));
    const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256);

    for (const qsizetype piece : {qsizetype(1), qsizetype(63), qsizetype(64), qsizetype(65), qsizetype(4096)}) {
        Sha256 sha;
        for (qsizetype at = 0; at < data.size(); at += piece)
            sha.update(QByteArrayView(data).sliced(at, std::min(piece, data.size() - at)));
        EXPECT_EQ(sha.finalize().value(), expected) << piece;
    }
    EXPECT_EQ(Sha256::hash(data).value(), expected);
}

TEST(Sha256Test, HexIsLowerCaseWithoutSeparators) {
    EXPECT_EQ(Sha256::hex(QByteArray::fromHex("00ff10ab")), QStringLiteral("00ff10ab"));
    const QString digest = hexOf("abc");
    EXPECT_EQ(digest.size(), 64);
    EXPECT_EQ(digest, digest.toLower());
}

TEST(Sha256Test, FinishesOnlyOnce) {
    Sha256 sha;
    sha.update("abc");
    ASSERT_TRUE(sha.finalize());
    sha.update("more");
    EXPECT_EQ(sha.finalize().error(), Sha256::Error::finished);

    Sha256 moved = std::move(sha);
    EXPECT_EQ(moved.finalize().error(), Sha256::Error::finished);
}

}  // namespace
}  // namespace marovelle
