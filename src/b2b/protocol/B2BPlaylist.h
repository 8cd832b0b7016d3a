#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <vector>

namespace marovelle {

// One of the host's playlists, offered to the guest as a library source.
struct B2BPlaylist {
    static constexpr qsizetype maxSources = 256;
    static constexpr qsizetype maxNameBytes = 512;

    QUuid id;
    QString name;

    // The guest's test of a received source list: at most 256 entries, each name
    // non-empty and at most 512 UTF-8 bytes, no identifier twice.
    static bool listIsValid(const std::vector<B2BPlaylist>& sources);

    static B2BPlaylist fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool operator==(const B2BPlaylist&) const = default;
};

}  // namespace marovelle
