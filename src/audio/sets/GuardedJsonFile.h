#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace marovelle {

// One small JSON document of the data folder that is read once and rewritten whole.
//
// A document that exists but does not decode is never lost: the first save copies its
// bytes aside as "unlesbar-<name>" (with a counter when that name is taken) beside it, and
// a document that could not even be read is never written over during the run.
class GuardedJsonFile {
public:
    explicit GuardedJsonFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // The parsed document; none when it is absent, unreadable or no JSON.
    std::optional<QJsonValue> read();
    // The caller could not decode what read() gave: it is set aside at the first write.
    void refuse() { m_pendingAside = m_readBytes; }

    // Creates the folder, sets a refused document aside, then replaces the file
    // atomically. False on any failure; the file then keeps its previous content.
    bool write(const QByteArray& bytes);

    // Where a refused document went, once it has been set aside.
    const QString& asidePath() const { return m_asidePath; }

private:
    bool setAside();

    QString m_path;
    QByteArray m_readBytes;
    std::optional<QByteArray> m_pendingAside;
    bool m_blocked = false;
    QString m_asidePath;
};

}  // namespace marovelle
