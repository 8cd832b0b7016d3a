// The application's wiring of its services to one another, the routing of opened links and
// the launch intro.
#include "app/MarovelleApp.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>

#include "account/AccountManager.h"
#include "app/AppDelegate.h"
#include "app/InterfaceEvents.h"
#include "app/IntroSound.h"
#include "app/LaunchSequence.h"
#include "app/TooltipController.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/deck/AnalysisCache.h"
#include "audio/engine/DJEngine.h"
#include "audio/player/Player.h"
#include "audio/player/SystemMediaControls.h"
#include "audio/resume/SessionResumeCenter.h"
#include "b2b/protocol/B2BInvitation.h"
#include "b2b/session/B2BSession.h"
#include "community/CommunityPresenceStore.h"
#include "community/CommunityStore.h"
#include "community/LiveActivityStore.h"
#include "community/PlaylistOpenRoute.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "services/AppPulse.h"
#include "services/AppUpdater.h"
#include "services/CatalogPulseStore.h"
#include "services/FeedbackContext.h"
#include "services/MixcloudStore.h"
#include "services/Stats.h"
#include "ui/kit/KitServices.h"
#include "ui/kit/Palette.h"

namespace marovelle {

void MarovelleApp::wireStores() {
    m_windows->connectBackToBack();

    m_community->attach(m_feed.get(), m_djEngine.get());
    m_account->startSessionWatch();
    m_mediaControls->attach(m_player.get(), m_ui.get(), m_djEngine.get());
    m_presence->start();
    m_updater->start(m_player.get(), m_djEngine.get(), m_manager.get(), m_ui.get());

    FeedbackContext& feedback = *m_feedbackContext;
    feedback.player = m_player.get();
    feedback.engine = m_djEngine.get();
    feedback.ui = m_ui.get();
    feedback.library = m_manager.get();
    feedback.account = m_account.get();
    if (!feedback.tools())
        feedback.collectToolVersions(*m_work);
}

void MarovelleApp::supplyDelegateServices() {
    AppDelegate::Services& s = m_delegate->services();
    s.interceptTermination = [updater = m_updater.get()] { return updater->interceptTermination(); };
    s.library = [manager = QPointer<LibraryManager>(m_manager.get())] { return manager.data(); };
    s.askWhileImporting = [engine = QPointer<QQmlEngine>(m_engine)](const AppDelegate::ImportQuestion& question) {
        // Without views nobody can be asked; the imports resume at the next start anyway.
        return engine ? AppDelegate::showImportQuestion(*engine, question) : true;
    };
    s.flushListening = [community = m_community.get()] { community->enqueuePlays(community->listening.finishAll()); };
    s.flushCatalogPulse = [catalog = m_catalogPulse.get()] { catalog->flushNow(); };
    s.saveStats = [stats = m_stats.get()] { stats->saveNow(); };
    AppPulse* pulse = m_pulse.get();
    s.pulseRunning = [pulse] { return pulse->isRunning(); };
    s.finalPulse = [pulse](std::function<void()> done) { pulse->finalPulse(std::move(done)); };
    s.restartPulse = [pulse] { pulse->start(); };
    LiveActivityStore* live = m_liveActivity.get();
    s.stopLiveActivityForQuit = [live](std::function<void()> done) { live->stopForQuit(std::move(done)); };
    s.resumeLiveActivity = [live] { live->resumeAfterCancelledQuit(); };
    s.saveResumeSession = [resume = m_resume.get()] { resume->saveOnQuit(); };
    s.detachMediaControls = [controls = m_mediaControls.get()] { controls->detach(); };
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
        m_b2b->openInvitationLink(url);
        // Shown whatever the session decided: its notice explains a refusal.
        if (m_windows)
            m_windows->open(QStringLiteral("b2b"));
        return;
    }
    if (const auto code = MixcloudStore::authorizationCode(url)) {
        m_mixcloud->completeAuthorization(*code, MixcloudStore::authorizationState(url));
        return;
    }
    if (const auto route = PlaylistOpenRoute::parse(url))
        m_ui->openPlaylistRoute(*route);
}

void MarovelleApp::installEnvironment() {
    QQmlContext* context = m_engine->rootContext();
    const auto object = [](QObject* o) { return QVariant::fromValue(o); };
    context->setContextProperty(QStringLiteral("stats"), object(m_stats.get()));
    context->setContextProperty(QStringLiteral("interfaceEvents"), object(m_interfaceEvents.get()));
    context->setContextProperty(QStringLiteral("tooltipController"), object(m_tooltips.get()));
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
    context->setContextProperty(QLatin1String(KitServices::contextName), object(m_kit.get()));
    // The kit's palette follows the appearance setting, else the desktop.
    const auto applyScheme = [this, context, scheme] {
        context->setContextProperty(QStringLiteral("preferredColorScheme"), scheme());
        if (Palette* palette = Palette::of(*m_engine))
            palette->setDark(Palette::schemeIsDark(scheme(), QGuiApplication::palette()));
    };
    applyScheme();
    connect(m_settings.get(), &AppSettings::appearanceChanged, this, applyScheme);
}

void MarovelleApp::startIntro() {
    QSettings defaults(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
    const QString version = LaunchSequence::currentVersion();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_fullIntro = LaunchSequence::shouldPlayFullIntro(defaults, now, version);
    if (!m_fullIntro)
        return;
    // Without a device, or on one that must stay quiet, the intro simply runs silent.
    m_introSound = IntroSound::isEnabled() ? IntroSound::init(*m_hardware) : nullptr;
    if (m_introSound)
        m_introSound->start(0.08);
    LaunchSequence::recordFullIntro(defaults, now, version);
}

}  // namespace marovelle
