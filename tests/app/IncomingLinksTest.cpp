#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "app/MarovelleApp.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/engine/DJEngine.h"
#include "b2b/protocol/B2BInvitation.h"
#include "b2b/session/B2BSession.h"
#include "community/CommunityPresenceStore.h"
#include "community/CommunityStore.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "services/AppUpdater.h"
#include "services/FeedbackContext.h"
#include "services/MixcloudStore.h"

using namespace marovelle;

namespace {

QString invitationLink() {
    B2BInvitation invitation;
    invitation.session = QUuid::createUuid();
    invitation.secret = QByteArray(B2BInvitation::secretBytes, '\x5a');
    invitation.port = 40123;
    invitation.address = QStringLiteral("192.168.1.20");
    return invitation.linkText();
}

}  // namespace

TEST(IncomingLinks, RoutesInOrderAndDropsTheRest) {
    MarovelleApp app;
    UIState& ui = app.ui();

    // A playlist share link, and an exchange file whose extension is in capitals.
    const QUuid shared = QUuid::createUuid();
    app.handleOpenURL(QUrl(QStringLiteral("marovelle://playlist/") + shared.toString(QUuid::WithoutBraces)));
    ASSERT_TRUE(ui.playlistSheet());
    EXPECT_EQ(*ui.playlistSheet(), PlaylistSheet::openingShared(shared));
    ui.setPlaylistSheet(std::nullopt);
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/Sommer.MAROVELLEPLAYLIST"));
    app.handleOpenURL(file);
    ASSERT_TRUE(ui.playlistSheet());
    EXPECT_EQ(*ui.playlistSheet(), PlaylistSheet::importing(file));
    ui.setPlaylistSheet(std::nullopt);

    // Anything else is dropped without a trace.
    for (const char* other : {"marovelle://playlist/kein-uuid", "marovelle://b2b?v=4", "https://example.com/x",
                              "marovelle://unbekannt/1"}) {
        app.handleOpenURL(QUrl(QString::fromLatin1(other)));
        EXPECT_FALSE(ui.playlistSheet()) << other;
        EXPECT_FALSE(ui.toast()) << other;
    }
    EXPECT_EQ(app.windows().window(QStringLiteral("b2b")), nullptr);

    // Local files go into the library; one that holds no music says so.
    app.handleOpenURL(QUrl(QStringLiteral("file:///tmp/liste.m3u8")));
    EXPECT_FALSE(ui.playlistSheet());
    EXPECT_EQ(ui.toastText(), u"Keine Audiodateien dabei.");
    QTemporaryDir music;
    QList<QUrl> launch;
    for (const char* name : {"Eins.wav", "Zwei.mp3"}) {
        QFile f(music.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        launch << QUrl::fromLocalFile(f.fileName());
    }
    launch.insert(1, QUrl(QStringLiteral("marovelle://playlist/") + shared.toString(QUuid::WithoutBraces)));
    app.openURLs(launch);
    EXPECT_EQ(*ui.playlistSheet(), PlaylistSheet::openingShared(shared));
    EXPECT_EQ(ui.toastText(), u"2 Titel kommen in die Bibliothek");  // one import for both
    ui.setPlaylistSheet(std::nullopt);
    std::vector<QUuid> imported;  // the next test's application must not find them running
    for (const Job& job : app.manager().jobs()) {
        if (job.url.startsWith(music.path()))
            imported.push_back(job.id);
    }
    app.manager().removeFromLibrary(imported);

    // An invitation opens the "b2b" window, whatever the session decides.
    const QString link = invitationLink();
    app.handleOpenURL(QUrl(link));
    ASSERT_TRUE(app.b2b().pendingInvitation());
    EXPECT_EQ(app.b2b().pendingInvitation()->port, 40123);
    EXPECT_NE(app.windows().window(QStringLiteral("b2b")), nullptr);
    EXPECT_FALSE(ui.playlistSheet());
}

// Only an authorisation this program started may be completed by a redirect; none is
// pending here, so every redirect is refused and nothing else happens with it.
TEST(IncomingLinks, MixcloudRedirectIsRefusedWithoutAPendingAuthorisation) {
    struct Case {
        const char* url;
        std::optional<QString> code;
    };
    const QString longCode(513, u'a');
    const Case cases[] = {
        {"marovelle://mixcloud?code=abc-DEF_123&state=x", QStringLiteral("abc-DEF_123")},
        {"MAROVELLE://MixCloud?code=abc", QStringLiteral("abc")},
        {"marovelle://mixcloud?code=ab%20c", std::nullopt},
        {"marovelle://mixcloud?code=", std::nullopt},
        {"marovelle://mixcloud?state=x", std::nullopt},
        {"marovelle://playlist?code=abc", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixcloudStore::authorizationCode(QUrl(QString::fromLatin1(c.url))), c.code) << c.url;
    EXPECT_EQ(MixcloudStore::authorizationCode(QUrl(QStringLiteral("marovelle://mixcloud?code=") + longCode)),
              std::nullopt);
    EXPECT_TRUE(MixcloudStore::authorizationCode(QUrl(QStringLiteral("marovelle://mixcloud?code=") + longCode.left(512))));

    MarovelleApp app;
    MixcloudStore& store = app.mixcloud();
    ASSERT_FALSE(store.pendingState());
    QSignalSpy completed(&store, &MixcloudStore::authorizationCompleted);
    app.handleOpenURL(QUrl(QStringLiteral("marovelle://mixcloud?code=fremd&state=geraten")));
    EXPECT_EQ(completed.count(), 0);
    EXPECT_FALSE(store.completeAuthorization(QStringLiteral("fremd"), std::nullopt));
    EXPECT_FALSE(app.ui().playlistSheet());
}

TEST(IncomingLinks, StartUpWiringRunsTwiceWithoutStartingAnythingTwice) {
    MarovelleApp app;
    app.wireStores();
    EXPECT_TRUE(app.presence().isRunning());
    app.wireStores();
    EXPECT_TRUE(app.presence().isRunning());
    EXPECT_TRUE(app.account().sessionWatchRunning());

    B2BSession& session = app.b2b();
    EXPECT_EQ(session.host, &app.djEngine());
    EXPECT_EQ(session.manager, &app.manager());
    EXPECT_EQ(session.localUI, &app.ui());
    EXPECT_EQ(app.djEngine().b2bSession, &session);
    EXPECT_EQ(app.community().feed(), &app.feed());
    EXPECT_TRUE(app.updater().isStarted());
    FeedbackContext& feedback = app.feedbackContext();
    EXPECT_EQ(feedback.library, &app.manager());
    EXPECT_EQ(feedback.account, &app.account());

    // The library's feed and backups are attached to the one store.
    EXPECT_TRUE(app.manager().hooks().playableChanged);
    EXPECT_TRUE(app.manager().hooks().preSaveBackup);
    EXPECT_EQ(LibraryManager::current(), &app.manager());
}

TEST(AppEnvironment, MainWindowReachesTheOneSetOfObjectsAndTheChosenScheme) {
    MarovelleApp app;
    app.settings().setAppearanceRaw(QStringLiteral("dark"));
    ASSERT_TRUE(app.openMainWindow());
    QQmlContext* context = QQmlEngine::contextForObject(app.mainWindow());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->contextProperty(QStringLiteral("libraryManager")).value<QObject*>(), &app.manager());
    EXPECT_EQ(context->contextProperty(QStringLiteral("libraryFeed")).value<QObject*>(), &app.feed());
    EXPECT_EQ(context->contextProperty(QStringLiteral("djEngine")).value<QObject*>(), &app.djEngine());
    EXPECT_EQ(context->contextProperty(QStringLiteral("preferredColorScheme")).toString(), u"dark");
    app.settings().setAppearanceRaw(QStringLiteral("system"));
    EXPECT_EQ(context->contextProperty(QStringLiteral("preferredColorScheme")).toString(), QString());
    // Opening an auxiliary window builds no second store.
    LibraryManager* store = LibraryManager::current();
    ASSERT_TRUE(app.windows().open(QStringLiteral("community")));
    EXPECT_EQ(LibraryManager::current(), store);
    // Inside the tests the intro never sounds.
    EXPECT_EQ(app.introSound(), nullptr);
}
