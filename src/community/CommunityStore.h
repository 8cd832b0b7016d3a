#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

#include "community/ListeningObservation.h"
#include "community/PlayRecord.h"

namespace marovelle {

class LibraryFeed;

// Keeps the community in step with the library and the DJ engine: an outbox of plays
// among others. The application owns the one instance; main thread only.
class CommunityStore : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t playOutboxLimit = 5000;

    explicit CommunityStore(QObject* parent = nullptr);
    ~CommunityStore() override;

    // The running listening observations.
    ListeningObservation listening;

    // Keeps both as weak references and, outside the built-in stress tests and the
    // demonstration mode, starts following them.
    void attach(LibraryFeed* feed, QObject* engine);
    bool isFollowing() const { return m_following; }
    LibraryFeed* feed() const;
    QObject* engine() const { return m_engine; }

    void enqueuePlays(const std::vector<PlayRecord>& records);
    const std::vector<PlayRecord>& playOutbox() const { return m_playOutbox; }

    const std::optional<QString>& message() const { return m_message; }

signals:
    void messageChanged();

private:
    QPointer<QObject> m_feed;
    QPointer<QObject> m_engine;
    bool m_following = false;
    std::vector<PlayRecord> m_playOutbox;
    std::optional<QString> m_message;
};

}  // namespace marovelle
