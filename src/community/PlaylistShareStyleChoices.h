#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>

namespace marovelle {

// How each shared playlist's page looks: with its own design, pinned. Kept as JSON in the
// user defaults under "playlistShareStyleChoices", keyed by the playlists' ids. Main thread
// only.
class PlaylistShareStyleChoices : public QObject {
    Q_OBJECT

public:
    struct Choice {
        bool design = false;
        bool pinned = false;
        bool operator==(const Choice&) const = default;
    };

    explicit PlaylistShareStyleChoices(QObject* parent = nullptr);

    const QHash<QUuid, Choice>& choices() const { return m_choices; }
    void setChoice(const QUuid& playlistID, const Choice& choice);
    // False when the playlist had none; the choices are stored only after a change.
    bool remove(const QUuid& playlistID);

    static constexpr const char* key = "playlistShareStyleChoices";

signals:
    void choicesChanged();

private:
    void store();

    QHash<QUuid, Choice> m_choices;
};

}  // namespace marovelle
