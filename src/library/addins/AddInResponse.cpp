#include "library/addins/AddInResponse.h"

#include <QDir>
#include <QFile>

#include <set>

#include "text/TextLookup.h"
#include "library/addins/SourceURL.h"
#include "library/formats/AudioFileCollection.h"
#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"

namespace marovelle {

namespace {

// The extensions the library treats as audio files: the import pipeline's list.
const QSet<QString>& audioFileExtensions() {
    return importableAudioExtensions();
}

AddInFailure systemError(const FileError& error) {
    return AddInFailure{error.description()};
}

// Symbolic links resolved, no "." or ".." left.
std::expected<QString, AddInFailure> resolvedPath(const QString& path) {
    const auto resolved = FileSystem::resolvedPath(path);
    if (!resolved)
        return std::unexpected(systemError(resolved.error()));
    return *resolved;
}

}  // namespace

AddInResponse::File AddInResponse::File::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return File{r.required<QString>(QLatin1StringView("path")), r.optional<QString>(QLatin1StringView("sourceURL"))};
}

QJsonValue AddInResponse::File::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("path"), path)
        .putIfPresent(QLatin1StringView("sourceURL"), sourceURL);
}

AddInResponse AddInResponse::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInResponse{
        r.required<qint64>(QLatin1StringView("apiVersion")),
        r.required<QUuid>(QLatin1StringView("requestID")),
        r.required<std::vector<File>>(QLatin1StringView("files")),
    };
}

QJsonValue AddInResponse::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("apiVersion"), apiVersion)
        .put(QLatin1StringView("requestID"), requestID)
        .put(QLatin1StringView("files"), files);
}

std::expected<std::vector<AddInResponse::AcceptedFile>, AddInFailure> AddInResponse::acceptedFiles(
    const QString& outputFolder, const QUuid& expectedRequestID) const {
    if (apiVersion != 1 || requestID != expectedRequestID || files.empty() || files.size() > 100)
        return std::unexpected(
            AddInFailure{localizedText(QStringLiteral("Die Antwort des Add-ins passt nicht zum Auftrag."))});
    const auto root = resolvedPath(outputFolder);
    if (!root)
        return std::unexpected(root.error());
    const QString prefix = *root + u'/';

    qint64 total = 0;
    std::set<QString> accepted;
    std::vector<AcceptedFile> result;
    for (const File& file : files) {
        bool climbs = false;
        for (const QString& component : file.path.split(u'/', Qt::SkipEmptyParts))
            climbs = climbs || component == QLatin1StringView("..");
        if (file.path.startsWith(u'/') || climbs || file.path.contains(QChar(u'\0')) ||
            characterCount(file.path) > maxPathCharacters)
            return std::unexpected(
                AddInFailure{localizedText(QStringLiteral("Das Add-in hat einen unzulässigen Dateipfad geliefert."))});

        const auto location = resolvedPath(*root + u'/' + file.path);
        if (!location)
            return std::unexpected(location.error());
        const auto info = FileStatus::ofEntry(*location);
        if (!info)
            return std::unexpected(systemError(info.error()));
        const qint64 size = info->isRegular() ? info->size : 0;
        total += size;

        const QString extension = location->section(u'/', -1).section(u'.', -1).toLower();
        const bool hasExtension = location->section(u'/', -1).contains(u'.');
        const bool ok = location->startsWith(prefix) && hasExtension && audioFileExtensions().contains(extension) &&
                        info->isRegular() && info->linkCount == 1 && size >= 1 &&
                        size <= maxFileBytes && total <= maxTotalBytes && !accepted.contains(*location) &&
                        (!file.sourceURL || validatedSourceURL(*file.sourceURL));
        if (!ok)
            return std::unexpected(AddInFailure{
                localizedText(QStringLiteral("Das Add-in hat keine zulässige lokale Audiodatei geliefert."))});
        accepted.insert(*location);
        result.push_back(AcceptedFile{*location, file.sourceURL});
    }
    return result;
}

}  // namespace marovelle
