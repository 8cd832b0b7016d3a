#include "community/PlaylistShareLedger.h"

#include <QVariantMap>

#include "library/model/Coding.h"
#include "library/settings/StoredValue.h"

namespace marovelle {

PlaylistShareLedger::PlaylistShareLedger(QObject* parent) : QObject(parent) {
    const QVariantMap stored = stored::userDefaults().value(QLatin1String(key)).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QUuid id(it.key());
        if (const auto fingerprint = stored::text(it.value()); !id.isNull() && fingerprint)
            m_fingerprints.insert(id, *fingerprint);
    }
}

void PlaylistShareLedger::setFingerprint(const QUuid& playlistID, const QString& fingerprint) {
    if (m_fingerprints.value(playlistID) == fingerprint && m_fingerprints.contains(playlistID))
        return;
    m_fingerprints.insert(playlistID, fingerprint);
    store();
}

bool PlaylistShareLedger::remove(const QUuid& playlistID) {
    if (!m_fingerprints.remove(playlistID))
        return false;
    store();
    return true;
}

void PlaylistShareLedger::store() {
    QVariantMap map;
    for (auto it = m_fingerprints.cbegin(); it != m_fingerprints.cend(); ++it)
        map.insert(coding::uuidText(it.key()), it.value());
    stored::userDefaults().setValue(QLatin1String(key), map);
    emit fingerprintsChanged();
}

}  // namespace marovelle
