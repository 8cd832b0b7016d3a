#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <array>
#include <expected>
#include <map>
#include <optional>
#include <vector>

#include "library/model/Coding.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/model/PersonalPreparation.h"
#include "library/model/PlaylistFolder.h"
#include "library/model/SmartPlaylist.h"
#include "library/model/UserPlaylist.h"

namespace marovelle {

// The root record of "library.json". Tracks and playlists are read strictly: one that
// fails makes the whole document unreadable. Folders and smart playlists are read
// leniently, so a broken one costs only itself.
struct LibrarySnapshot {
    // Account key, then track key.
    using PreparationAccounts = std::map<QString, std::map<QString, PersonalPreparation>>;

    // The newest format this program reads and writes; a newer document is left alone.
    static constexpr qint64 currentVersion = 1;
    qint64 version = currentVersion;
    JobList jobs;
    std::vector<UserPlaylist> playlists;
    std::optional<bool> queuePaused;
    std::optional<std::vector<PlaylistFolder>> folders;
    std::optional<std::vector<SmartPlaylist>> smartPlaylists;
    std::optional<PreparationAccounts> preparationAccounts;
    std::optional<QString> legacyPreparationOwner;

    enum class CodingKeys {
        version, jobs, playlists, queuePaused, folders, smartPlaylists, preparationAccounts, legacyPreparationOwner
    };
    static constexpr std::array<CodingKeys, 8> allCodingKeys{
        CodingKeys::version,        CodingKeys::jobs,          CodingKeys::playlists,
        CodingKeys::queuePaused,    CodingKeys::folders,       CodingKeys::smartPlaylists,
        CodingKeys::preparationAccounts, CodingKeys::legacyPreparationOwner};
    static QLatin1StringView keyText(CodingKeys key);
    // Any other text maps to no key.
    static std::optional<CodingKeys> codingKey(QStringView text);

    // Tracks are decoded and encoded on all cores: `Job`'s coders must stay safe to run
    // on several threads at once.
    static LibrarySnapshot fromJson(const QJsonValue& v);
    // The same from the document's bytes, the same value or the same first error, without
    // the whole document's tree: the tracks are decoded piece by piece as they are parsed.
    static std::expected<LibrarySnapshot, CodingError> fromDocument(const QByteArray& bytes);
    QJsonValue toJson() const;
    // The compact document, `compactJson(toJson())`, written without the tracks' whole tree.
    QByteArray toDocument() const;

private:
    QJsonValue withJobs(const QJsonValue& encodedJobs) const;
};

}  // namespace marovelle
