#include "library/addins/PlaylistExchangeFile.h"

#include <QSaveFile>

#include <cerrno>

#include "platform/files/FileHandle.h"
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
    // Judged by what was opened: a pipe or a device would never end or never answer.
    auto file = FileHandle::openRegularFile(path);
    if (!file) {
        if (file.error().code == ENOENT)
            return std::unexpected(tooLarge());  // no size to measure
        if (file.error().code == FileError::notRegularFile)
            return std::unexpected(AddInFailure{
                localizedText(QStringLiteral("Die Playlist-Datei ist keine reguläre Datei und wird nicht gelesen."))});
        return std::unexpected(FileSystemError{file.error().description()});
    }
    const auto status = file->status();
    if (!status || status->size > PlaylistExchange::maxEncodedBytes)
        return std::unexpected(tooLarge());
    // Read no further than the limit, in case the file grew since it was measured.
    const auto bytes = file->readUpTo(PlaylistExchange::maxEncodedBytes + 1);
    if (!bytes)
        return std::unexpected(FileSystemError{bytes.error().description()});
    if (bytes->size() > PlaylistExchange::maxEncodedBytes)
        return std::unexpected(tooLarge());

    auto document = decodeDocument<PlaylistExchange>(*bytes);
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
