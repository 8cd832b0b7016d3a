// The application's wiring to the process-wide services, the routing of opened links and
// the launch intro.
#include "app/MarovelleApp.h"

#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>

#include "account/AccountManager.h"
#include "app/IntroSound.h"
#include "app/LaunchSequence.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/deck/AnalysisCache.h"
#include "audio/engine/DJEngine.h"
#include "audio/player/Player.h"
#include "audio/player/SystemMediaControls.h"
#include "b2b/protocol/B2BInvitation.h"
#include "b2b/session/B2BSession.h"
#include "community/CommunityPresenceStore.h"
#include "community/CommunityStore.h"
#include "community/PlaylistOpenRoute.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "services/AppUpdater.h"
#include "services/FeedbackContext.h"
#include "services/MixcloudStore.h"
#include "services/Stats.h"

namespace marovelle {

void MarovelleApp::wireStores() {
    WindowOpener::connectBackToBack(m_djEngine.get(), m_manager.get(), m_ui.get());

    CommunityStore::shared().attach(m_feed.get(), m_djEngine.get());
    m_account->startSessionWatch();
    SystemMediaControls::shared().attach(m_player.get(), m_ui.get(), m_djEngine.get());
    CommunityPresenceStore::shared().start();
    AppUpdater::shared().start(m_player.get(), m_djEngine.get(), m_manager.get(), m_ui.get());

    FeedbackContext& feedback = FeedbackContext::shared();
    feedback.player = m_player.get();
    feedback.engine = m_djEngine.get();
    feedback.ui = m_ui.get();
    feedback.library = m_manager.get();
    feedback.account = m_account.get();
    if (!feedback.tools())
        feedback.collectToolVersions(*m_work);
}

void MarovelleApp::supplyTagSaveServices(LibraryManager& manager) {
    LibraryManager::TagSaveServices& services = manager.tagSaveServices();
    // The cached analysis is only valid for the file's size and time, which a tag write
    // changes: the entry is read before the write and stored again for the rewritten file.
    services.keepAnalysis = [](const QUuid& track, const QString& file) -> std::function<void()> {
        auto entry = AnalysisCache::load(track, file);
        // An entry of the old band split is computed anew; stored again it would pass as current.
        if (!entry || entry->legacyBands)
            return {};
        return [entry = std::move(*entry), track, file] { AnalysisCache::store(entry, track, file); };
    };
    // Claims and stem folders belong to the stem service, which the program does not have yet;
    // the store's own claim keeps two saves of one file apart meanwhile.
}

void MarovelleApp::handleOpenURL(const QUrl& url) {
    if (B2BInvitation::parse(url.toString(QUrl::FullyEncoded))) {
        B2BSession::shared().openInvitationLink(url);
        // Shown whatever the session decided: its notice explains a refusal.
        if (m_windows)
            m_windows->open(QStringLiteral("b2b"));
        return;
    }
    if (const auto code = MixcloudStore::authorizationCode(url)) {
        MixcloudStore::shared().completeAuthorization(*code, MixcloudStore::authorizationState(url));
        return;
    }
    if (const auto route = PlaylistOpenRoute::parse(url))
        m_ui->openPlaylistRoute(*route);
}

void MarovelleApp::installEnvironment() {
    QQmlContext* context = m_engine->rootContext();
    const auto object = [](QObject* o) { return QVariant::fromValue(o); };
    context->setContextProperty(QStringLiteral("stats"), object(&Stats::shared()));
    context->setContextProperty(QStringLiteral("djEngine"), object(m_djEngine.get()));
    context->setContextProperty(QStringLiteral("appSettings"), object(m_settings.get()));
    context->setContextProperty(QStringLiteral("libraryManager"), object(m_manager.get()));
    context->setContextProperty(QStringLiteral("libraryFeed"), object(m_feed.get()));
    context->setContextProperty(QStringLiteral("player"), object(m_player.get()));
    context->setContextProperty(QStringLiteral("uiState"), object(m_ui.get()));
    context->setContextProperty(QStringLiteral("account"), object(m_account.get()));
    // "system" asks for nothing: the desktop's own scheme applies.
    const auto scheme = [this] {
        const QString raw = m_settings->appearanceRaw();
        return raw == u"light" || raw == u"dark" ? raw : QString();
    };
    context->setContextProperty(QStringLiteral("preferredColorScheme"), scheme());
    connect(m_settings.get(), &AppSettings::appearanceChanged, this, [context, scheme] {
        context->setContextProperty(QStringLiteral("preferredColorScheme"), scheme());
    });
}

void MarovelleApp::startIntro() {
    QSettings defaults(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
    const QString version = LaunchSequence::currentVersion();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_fullIntro = LaunchSequence::shouldPlayFullIntro(defaults, now, version);
    if (!m_fullIntro)
        return;
    // Without a device, or on one that must stay quiet, the intro simply runs silent.
    m_introSound = IntroSound::init();
    if (m_introSound)
        m_introSound->start(0.08);
    LaunchSequence::recordFullIntro(defaults, now, version);
}

}  // namespace marovelle
