#include "library/addins/AddInSignature.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "text/TextLookup.h"
#include "library/addins/BundleFingerprint.h"
#include "library/model/Coding.h"
#include "platform/crypto/Ed25519.h"

namespace marovelle {

namespace {

AddInFailure invalidSignature() {
    return AddInFailure{
        localizedText(QStringLiteral("Die Signatur des Add-ins ist ungültig. Es wurde nichts installiert."))};
}

QByteArray fromHex(const QString& text, qsizetype bytes) {
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-fA-F]*\\z"));
    if (text.size() != bytes * 2 || !hex.match(text).hasMatch())
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Expected %1 hexadecimal bytes.").arg(bytes));
    return QByteArray::fromHex(text.toLatin1());
}

}  // namespace

QString AddInSignature::pathFor(const QString& bundlePath) {
    QString path = bundlePath;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path + QStringLiteral(".sig");
}

AddInSignature AddInSignature::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInSignature{
        r.required<QByteArray>(
            QLatin1StringView("publicKey"),
            [](const QJsonValue& x) { return fromHex(coding::Coder<QString>::decode(x), Ed25519::keySize); }),
        r.required<QByteArray>(
            QLatin1StringView("signature"),
            [](const QJsonValue& x) { return fromHex(coding::Coder<QString>::decode(x), Ed25519::signatureSize); }),
    };
}

QJsonValue AddInSignature::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("publicKey"), QString::fromLatin1(publicKey.toHex()))
        .put(QLatin1StringView("signature"), QString::fromLatin1(signature.toHex()));
}

std::expected<std::optional<AddInSignature>, AddInFailure> AddInSignature::read(const QString& bundlePath) {
    const QString path = pathFor(bundlePath);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::optional<AddInSignature>();
    if (!info.isFile() || info.size() > maxFileBytes)
        return std::unexpected(invalidSignature());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(AddInFailure{file.errorString()});
    const auto decoded = decodeDocument<AddInSignature>(file.read(maxFileBytes + 1));
    if (!decoded)
        return std::unexpected(invalidSignature());
    return std::optional<AddInSignature>(*decoded);
}

std::expected<void, AddInFailure> AddInSignature::signBundle(const QString& bundlePath, const QByteArray& privateKey) {
    const auto fingerprint = bundleFingerprint(bundlePath);
    if (!fingerprint)
        return std::unexpected(fingerprint.error());
    const auto signature = Ed25519::sign(privateKey, fingerprint->toLatin1());
    if (!signature)
        return std::unexpected(AddInFailure{Ed25519::description(signature.error())});
    const auto publicKey = Ed25519::publicKeyFor(privateKey);
    if (!publicKey)
        return std::unexpected(AddInFailure{Ed25519::description(publicKey.error())});
    QSaveFile file(pathFor(bundlePath));
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(AddInFailure{file.errorString()});
    file.write(compactJson(AddInSignature{*publicKey, *signature}.toJson()));
    if (!file.commit())
        return std::unexpected(AddInFailure{file.errorString()});
    return {};
}

bool AddInSignature::verifies(const QString& fingerprint) const {
    return Ed25519::verify(publicKey, fingerprint.toLatin1(), signature);
}

QString AddInSignature::publisherKey() const {
    return QString::fromLatin1(publicKey.toHex());
}

}  // namespace marovelle
