#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

namespace marovelle {

// The fingerprint of each shared playlist as it was last sent, so that an unchanged playlist
// is not sent again. Kept in the user defaults under "playlistShareFingerprints", keyed by
// the playlists' ids. Main thread only.
class PlaylistShareLedger : public QObject {
    Q_OBJECT

public:
    explicit PlaylistShareLedger(QObject* parent = nullptr);

    const QHash<QUuid, QString>& fingerprints() const { return m_fingerprints; }
    void setFingerprint(const QUuid& playlistID, const QString& fingerprint);
    // False when the playlist had none; the ledger is stored only after a change.
    bool remove(const QUuid& playlistID);

    static constexpr const char* key = "playlistShareFingerprints";

signals:
    void fingerprintsChanged();

private:
    void store();

    QHash<QUuid, QString> m_fingerprints;
};

}  // namespace marovelle
