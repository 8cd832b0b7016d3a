#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

#include "audio/resume/SessionPositions.h"
#include "audio/resume/SessionSnapshot.h"

namespace marovelle {

// The two session files of the data folder. No state but the folder: every call touches the
// disk, and any thread may call it (the keeper's writes run in order off the main thread).
class SessionSnapshotStore {
public:
    static constexpr qint64 readerVersion = 1;

    struct Reading {
        enum Kind { snapshot, none, newer, damaged };
        Kind kind = none;
        std::optional<SessionSnapshot> value;  // with newer positions merged in
        bool operator==(const Reading&) const = default;
    };

    explicit SessionSnapshotStore(QString folder) : m_folder(std::move(folder)) {}
    const QString& folder() const { return m_folder; }
    QString sessionFile() const;
    QString positionsFile() const;

    Reading read() const;
    std::expected<void, QString> write(const SessionSnapshot& snapshot) const;
    std::expected<void, QString> writePositions(const SessionPositions& positions) const;
    // Both files; errors (most often: no file) are ignored.
    void forget() const;
    std::expected<void, QString> writeAtomically(const QByteArray& bytes, const QString& file) const;

private:
    QString m_folder;
};

}  // namespace marovelle
