#pragma once

#include <QDateTime>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

#include "platform/files/FileError.h"

namespace marovelle::RecordingLibrary {

// One recording file of a folder. Stateless operations, safe on any thread.
struct Entry {
    QString url;
    QDateTime date;  // modification date; the year 1 when the system gives none
    qint64 bytes = 0;

    bool operator==(const Entry&) const = default;
};

// "Mix yyyy-MM-dd HH-mm-ss.m4a" in local time in the folder (links resolved), with " (2)",
// " (3)" … when the name is taken. Nothing is created.
QString fileURL(const QString& folder, const QDateTime& date);

// The folder's non-empty ".m4a" files, newest first; `leaveOut` (the file being recorded)
// is compared with links resolved. An absent folder lists as empty.
std::expected<std::vector<Entry>, FileError> entries(const QString& folder,
                                                     const std::optional<QString>& leaveOut = std::nullopt);

// Newer first; at equal dates the higher name (the later copy) first.
bool precedes(const Entry& a, const Entry& b);
void sortEntries(std::vector<Entry>& entries);

}  // namespace marovelle::RecordingLibrary
