#include "community/PlaylistShareStyleChoices.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "library/model/Coding.h"
#include "library/settings/StoredValue.h"

namespace marovelle {

PlaylistShareStyleChoices::PlaylistShareStyleChoices(QObject* parent) : QObject(parent) {
    const auto text = stored::text(stored::userDefaults().value(QLatin1String(key)));
    const QJsonObject stored = text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QUuid id(it.key());
        if (id.isNull() || !it.value().isObject())
            continue;
        const QJsonObject choice = it.value().toObject();
        m_choices.insert(id, {choice.value(QLatin1String("design")).toBool(), choice.value(QLatin1String("pinned")).toBool()});
    }
}

void PlaylistShareStyleChoices::setChoice(const QUuid& playlistID, const Choice& choice) {
    if (const auto it = m_choices.constFind(playlistID); it != m_choices.cend() && *it == choice)
        return;
    m_choices.insert(playlistID, choice);
    store();
}

bool PlaylistShareStyleChoices::remove(const QUuid& playlistID) {
    if (!m_choices.remove(playlistID))
        return false;
    store();
    return true;
}

void PlaylistShareStyleChoices::store() {
    QJsonObject object;
    for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it)
        object.insert(coding::uuidText(it.key()),
                      QJsonObject{{QLatin1String("design"), it->design}, {QLatin1String("pinned"), it->pinned}});
    stored::userDefaults().setValue(QLatin1String(key),
                                    QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    emit choicesChanged();
}

}  // namespace marovelle
