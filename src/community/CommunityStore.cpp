#include "community/CommunityStore.h"

#include <QCoreApplication>

#include "text/TextLookup.h"
#include "library/store/LibraryFeed.h"

namespace marovelle {

namespace {

bool specialLaunchMode() {
    const QStringList arguments = QCoreApplication::arguments();
    for (const char* flag : {"-djBenchmark", "-libraryBenchmark", "-libraryShowcase"})
        if (arguments.contains(QLatin1String(flag)))
            return true;
    return false;
}

}  // namespace

CommunityStore::CommunityStore(QObject* parent) : QObject(parent) {}

CommunityStore::~CommunityStore() = default;

void CommunityStore::attach(LibraryFeed* feed, QObject* engine) {
    m_feed = feed;
    m_engine = engine;
    if (specialLaunchMode())
        return;
    m_following = true;
}

LibraryFeed* CommunityStore::feed() const {
    return qobject_cast<LibraryFeed*>(m_feed.data());
}

void CommunityStore::enqueuePlays(const std::vector<PlayRecord>& records) {
    for (const PlayRecord& record : records) {
        if (m_playOutbox.size() >= playOutboxLimit) {
            const QString full =
                localizedText(QStringLiteral("Die Warteschlange für Spielstatistiken ist voll. Bitte synchronisieren."));
            if (m_message != full) {
                m_message = full;
                emit messageChanged();
            }
            return;
        }
        m_playOutbox.push_back(record);
    }
}

}  // namespace marovelle
