#include "library/addins/PlaylistExchangeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "text/TextLookup.h"

namespace marovelle {

namespace {

AddInFailure tooLarge() {
    return {localizedText(QStringLiteral("Die Playlist-Datei ist größer als 2 MB."))};
}

}  // namespace

QString PlaylistExchangeFile::message(const Error& error) {
    if (const auto* failure = std::get_if<AddInFailure>(&error))
        return failure->message;
    if (const auto* coding = std::get_if<CodingError>(&error))
        return coding->description();
    return std::get<FileSystemError>(error).description;
}

std::expected<PlaylistExchange, PlaylistExchangeFile::Error> PlaylistExchangeFile::read(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() > PlaylistExchange::maxEncodedBytes)
        return std::unexpected(tooLarge());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(FileSystemError{file.errorString()});
    // Read no further than the limit, in case the file grew since it was measured.
    const QByteArray bytes = file.read(PlaylistExchange::maxEncodedBytes + 1);
    if (bytes.size() > PlaylistExchange::maxEncodedBytes)
        return std::unexpected(tooLarge());
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(FileSystemError{file.errorString()});

    auto document = decodeDocument<PlaylistExchange>(bytes);
    if (!document)
        return std::unexpected(document.error());
    if (auto valid = document->validate(); !valid)
        return std::unexpected(valid.error());
    return std::move(*document);
}

std::expected<void, PlaylistExchangeFile::Error> PlaylistExchangeFile::write(const PlaylistExchange& document,
                                                                             const QString& path) {
    const auto bytes = document.encoded();
    if (!bytes)
        return std::unexpected(bytes.error());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(FileSystemError{file.errorString()});
    if (file.write(*bytes) != bytes->size()) {
        const QString description = file.errorString();
        file.cancelWriting();
        return std::unexpected(FileSystemError{description});
    }
    if (!file.commit())
        return std::unexpected(FileSystemError{file.errorString()});
    return {};
}

}  // namespace marovelle
