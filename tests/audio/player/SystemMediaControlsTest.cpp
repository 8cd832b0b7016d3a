#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

#include "PlayerFixture.h"
#include "audio/deck/DJDeck.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/EngineStatus.h"
#include "audio/player/SystemMediaControls.h"
#include "platform/media/MediaSession.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

using test::fileTrack;
using Action = SystemMediaTransport::Action;
using Command = MediaSession::Command;
using Status = MediaSession::Status;

// The UI state's two flags the controls read, with a change notice.
class ModeFlags : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool djMode MEMBER djMode NOTIFY changed)
    Q_PROPERTY(bool partyMode MEMBER partyMode NOTIFY changed)
public:
    bool djMode = false;
    bool partyMode = false;
    void set(bool dj, bool party) {
        djMode = dj;
        partyMode = party;
        emit changed();
    }
signals:
    void changed();
};

DJEngine::Options offline() {
    DJEngine::Options options;
    options.offline = true;
    return options;
}

class SystemMediaControlsTest : public test::PlayerFixture {
protected:
    void install(MediaSession& on) {
        controls = std::make_unique<SystemMediaControls>(on, test::tempRoot() + QStringLiteral("/covers"));
        controls->install(*player, {&ui, [this] { return !ui.djMode && !ui.partyMode; }, &engine});
    }
    // Lets the scheduled refresh run.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void playTwo() {
        player->play(first, {first, second}, library, QStringLiteral("Liste"));
        waitOpen();
        settle();
    }
    // Every command's answer while nothing may be controlled.
    void expectWithdrawn(const char* why) {
        for (const Action action : {Action::play, Action::pause, Action::togglePlayPause, Action::nextTrack,
                                    Action::previousTrack, Action::stop})
            EXPECT_EQ(controls->handleCommand(action), Status::noSuchContent) << why;
        EXPECT_EQ(controls->handlePositionChange(1), Status::noSuchContent) << why;
        for (int c = 0; c < MediaSession::commandCount; ++c)
            EXPECT_FALSE(session.isEnabled(Command(c))) << why;
        EXPECT_FALSE(session.nowPlaying()) << why;
        EXPECT_EQ(session.playbackState(), MediaSession::PlaybackState::stopped) << why;
    }

    ModeFlags ui;
    DJEngine engine{work, clock, offline()};
    MediaSession session{QDBusConnection(QStringLiteral("not connected"))};
    std::unique_ptr<SystemMediaControls> controls;
    Player::Track first = fileTrack("Erster", 3), second = fileTrack("Zweiter", 2);
};

TEST_F(SystemMediaControlsTest, CommandsAndTheEntryFollowThePlayer) {
    install(session);
    EXPECT_EQ(controls->handleCommand(Action::play), Status::noSuchContent) << "nothing current";
    EXPECT_FALSE(session.nowPlaying());

    first.subtitle = QString();
    first.album = QStringLiteral("Platte");
    playTwo();
    auto info = session.nowPlaying();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, QStringLiteral("Erster"));
    EXPECT_EQ(info->identifier, first.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(info->artist) << "an empty artist is left out";
    EXPECT_EQ(info->album, QStringLiteral("Platte"));
    EXPECT_NEAR(*info->duration, 3.0, 0.01);
    EXPECT_EQ(session.playbackState(), MediaSession::PlaybackState::playing);
    EXPECT_TRUE(session.isEnabled(Command::nextTrack));
    EXPECT_TRUE(session.isEnabled(Command::changePlaybackPosition));

    EXPECT_EQ(controls->handleCommand(Action::play), Status::success);
    EXPECT_TRUE(player->isPlaying()) << "play while playing changes nothing";
    player->setTempo(8);
    settle();
    EXPECT_DOUBLE_EQ(session.nowPlaying()->rate, 1.08);
    EXPECT_EQ(controls->handleCommand(Action::pause), Status::success);
    EXPECT_EQ(controls->handleCommand(Action::pause), Status::success);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(session.nowPlaying()->rate, 0.0);
    EXPECT_EQ(session.playbackState(), MediaSession::PlaybackState::paused);
    EXPECT_EQ(controls->handleCommand(Action::togglePlayPause), Status::success);
    EXPECT_TRUE(player->isPlaying());

    struct Case {
        double to;
        Status status;
    } positions[] = {{-5, Status::commandFailed},
                     {std::numeric_limits<double>::infinity(), Status::commandFailed},
                     {std::nan(""), Status::commandFailed},
                     {1.5, Status::success},
                     {-0.0, Status::success}};
    for (const Case& c : positions)
        EXPECT_EQ(controls->handlePositionChange(c.to), c.status) << c.to;
    EXPECT_EQ(player->position(), 0);

    EXPECT_EQ(controls->handleCommand(Action::nextTrack), Status::success);
    EXPECT_EQ(player->current(), second);
    EXPECT_FALSE(session.isEnabled(Command::nextTrack)) << "the last track, repeat off";
    EXPECT_EQ(controls->handleCommand(Action::nextTrack), Status::noSuchContent);
    EXPECT_FALSE(session.isEnabled(Command::changePlaybackPosition)) << "its length is not known yet";
    EXPECT_EQ(controls->handlePositionChange(1), Status::commandFailed);
    player->setRepeatMode(Player::RepeatMode::all);
    settle();
    EXPECT_TRUE(session.isEnabled(Command::nextTrack));

    EXPECT_EQ(controls->handleCommand(Action::stop), Status::success);
    EXPECT_FALSE(player->current());
    EXPECT_FALSE(session.nowPlaying());
    EXPECT_EQ(session.playbackState(), MediaSession::PlaybackState::stopped);
}

TEST_F(SystemMediaControlsTest, TheDJSideAndErrorsTakeTheControlsAway) {
    install(session);
    playTwo();
    struct Case {
        const char* why;
        std::function<void(bool)> set;
    } cases[] = {
        {"DJ console", [this](bool on) { ui.set(on, false); }},
        {"party mode", [this](bool on) { ui.set(false, on); }},
        {"recording", [this](bool on) { engine.status()->setRecording(on); }},
        {"a deck plays",
         [this](bool on) {
             if (on) {
                 // A deck plays once its track is decoded, on a running engine.
                 engine.start();
                 engine.deckB()->load(first);
                 ASSERT_TRUE(QTest::qWaitFor([this] { return !engine.deckB()->isLoading(); }, 10000));
                 engine.deckB()->play();
                 ASSERT_TRUE(engine.deckB()->isPlaying());
             } else {
                 engine.deckB()->pause();
             }
         }},
    };
    for (const Case& c : cases) {
        c.set(true);
        settle();
        expectWithdrawn(c.why);
        c.set(false);
        settle();
        EXPECT_TRUE(session.nowPlaying()) << c.why << ": published again";
        EXPECT_TRUE(session.isEnabled(Command::play)) << c.why;
    }

    Player::Track missing = fileTrack("Fehlt", 1);
    missing.url = QUrl::fromLocalFile(QStringLiteral("/nirgends/fehlt.mp3"));
    player->play(missing, {missing}, library, QStringLiteral("Liste"));
    waitOpen();
    settle();
    expectWithdrawn("an error");
}

TEST_F(SystemMediaControlsTest, OneRefreshPerBurstAndOneCoverPerImage) {
    install(session);
    controls->install(*player, {});
    playTwo();
    const int before = controls->refreshCount();
    for (int i = 0; i < 10; ++i)
        player->setTempo(i);
    EXPECT_TRUE(controls->isUpdateScheduled());
    settle();
    EXPECT_EQ(controls->refreshCount(), before + 1);

    player->play(test::coverTrack("Mit Bild"), {}, library, QStringLiteral("Liste"));
    waitOpen();
    QTRY_VERIFY_WITH_TIMEOUT(!player->artwork().isNull(), 20000);
    settle();
    auto artwork = controls->artwork();
    ASSERT_TRUE(artwork);
    EXPECT_TRUE(QFile::exists(artwork->url().toLocalFile()));
    EXPECT_EQ(session.nowPlaying()->artwork, artwork);
    player->setTempo(3);
    settle();
    EXPECT_EQ(controls->artwork(), artwork) << "the same image keeps its cover";

    const QString file = artwork->url().toLocalFile();
    artwork.reset();
    player->play(first, {first}, library, QStringLiteral("Liste"));
    settle();
    EXPECT_FALSE(controls->artwork());
    EXPECT_FALSE(session.nowPlaying()->artwork);
    EXPECT_FALSE(QFile::exists(file)) << "a cover no one shows is removed";

    controls->uninstall();
    EXPECT_FALSE(session.nowPlaying());
    EXPECT_FALSE(player->onPlaybackPositionChanged);
}

// MPRIS on a session bus of the test's own, read and driven by a client as the desktop would.
class MprisBus {
public:
    MprisBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~MprisBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    bool ready() const { return !m_address.isEmpty(); }
    QDBusConnection service() const { return QDBusConnection::connectToBus(m_address, QStringLiteral("mpris-service")); }
    QDBusConnection client() const { return QDBusConnection::connectToBus(m_address, QStringLiteral("mpris-client")); }

private:
    QProcess m_daemon;
    QString m_address;
};

class MprisClient {
public:
    explicit MprisClient(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(MediaSession::serviceName, MediaSession::objectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_bus.asyncCall(message);
        // The service answers on this same thread: wait with the event loop running.
        QTest::qWaitFor([&] { return pending.isFinished(); }, 10000);
        return pending.reply();
    }
    QVariant property(const QString& name) {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    }
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata"))); }
    void player(const QString& method, const QVariantList& arguments = {}) {
        call(QStringLiteral("org.mpris.MediaPlayer2.Player"), method, arguments);
    }
    bool published() { return m_bus.interface()->isServiceRegistered(MediaSession::serviceName).value(); }

private:
    QDBusConnection m_bus;
};

TEST_F(SystemMediaControlsTest, TheDesktopReadsAndDrivesThePlayerOverMpris) {
    MprisBus bus;
    ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start";
    MediaSession mpris(bus.service());
    install(mpris);
    MprisClient client(bus.client());
    EXPECT_FALSE(client.published()) << "on the bus only while the player is active";

    Player::Track covered = test::coverTrack("Mit Bild");
    covered.subtitle = QStringLiteral("Künstlerin");
    covered.album = QStringLiteral("Platte");
    player->play(covered, {covered, first}, library, QStringLiteral("Liste"));
    waitOpen();
    QTRY_VERIFY_WITH_TIMEOUT(!player->artwork().isNull(), 20000);
    settle();
    ASSERT_TRUE(client.published());

    const QVariantMap metadata = client.metadata();
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Mit Bild"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{"Künstlerin"});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Platte"));
    EXPECT_NEAR(metadata.value(QStringLiteral("mpris:length")).toLongLong() / 1e6, 12.0, 0.1);
    const QUrl art(metadata.value(QStringLiteral("mpris:artUrl")).toString());
    EXPECT_TRUE(art.isLocalFile() && QFile::exists(art.toLocalFile())) << art.toString().toStdString();
    EXPECT_EQ(client.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(client.property(QStringLiteral("Rate")).toDouble(), 1.0);
    EXPECT_TRUE(client.property(QStringLiteral("CanGoNext")).toBool());

    client.player(QStringLiteral("Seek"), {qlonglong(2'000'000)});
    EXPECT_NEAR(player->position(), 2.0, 1e-6);
    EXPECT_EQ(client.property(QStringLiteral("Position")).toLongLong(), 2'000'000);

    QSignalSpy changes(&mpris, &MediaSession::raiseRequested);
    client.call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
    EXPECT_EQ(changes.count(), 1);

    client.player(QStringLiteral("PlayPause"));
    EXPECT_FALSE(player->isPlaying());
    settle();
    EXPECT_EQ(client.property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

    client.player(QStringLiteral("Next"));
    EXPECT_EQ(player->current(), first);
    waitOpen();
    settle();
    EXPECT_EQ(client.metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Erster"));
    EXPECT_FALSE(client.property(QStringLiteral("CanGoNext")).toBool());

    client.player(QStringLiteral("Stop"));
    settle();
    EXPECT_FALSE(player->current());
    EXPECT_FALSE(client.published());
    controls.reset();  // before the session it works on
}

}  // namespace
}  // namespace marovelle

#include "SystemMediaControlsTest.moc"
