// The messenger between launches: where its socket lives, who may talk to it, and what a
// running instance takes from it.
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/InstanceChannel.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

namespace {

// An environment variable set for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A running instance's channel on a socket of its own, and launches that talk to it from
// another thread, as another process would: a hand-over waits for the answer.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override { path = folder.filePath(QStringLiteral("channel")); }

    QFuture<InstanceChannel::HandOver> launch(const QList<QUrl>& links, uint userID = FileSystem::currentUserID()) {
        return work.run(BackgroundWork::Priority::normal,
                        [path = path, links, userID] { return InstanceChannel::handOver(path, links, 10000, userID); });
    }
    static InstanceChannel::HandOver outcome(QFuture<InstanceChannel::HandOver> future) {
        // Waits for the other end's answer, not for a timer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        return future.result();
    }

    QTemporaryDir folder;
    QString path;
    ManualClock clock;
    BackgroundWork work;
};

}  // namespace

TEST(InstanceChannel, NamesArePerDataFolderAndLinksComeFromTheArguments) {
    EXPECT_EQ(InstanceChannel::socketName(QStringLiteral("/a/Marovelle")),
              InstanceChannel::socketName(QStringLiteral("/a/Marovelle/")));
    EXPECT_NE(InstanceChannel::socketName(QStringLiteral("/a/Marovelle")),
              InstanceChannel::socketName(QStringLiteral("/b/Marovelle")));

    QTemporaryDir dir;
    QFile list(dir.filePath(QStringLiteral("Sommer.marovelleplaylist")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Kiste")));
    QStringList unusable;
    const auto links = InstanceChannel::linksFromArguments(
        {QStringLiteral("-midiMonitor"), QStringLiteral("marovelle://playlist/x"),
         QStringLiteral("Sommer.marovelleplaylist"), QStringLiteral("fehlt.marovelleplaylist"),
         QStringLiteral("https://example.com"), QStringLiteral("Kiste")},
        dir.path(), &unusable);
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0], QUrl(QStringLiteral("marovelle://playlist/x")));
    EXPECT_EQ(links[1], QUrl::fromLocalFile(list.fileName()));
    EXPECT_EQ(links[2], QUrl::fromLocalFile(dir.filePath(QStringLiteral("Kiste"))));
    EXPECT_EQ(unusable, (QStringList{"fehlt.marovelleplaylist", "https://example.com"}));
}

// The socket lies in the user's runtime folder when that is private and the user's own,
// else in a private folder of ours; a folder someone else prepared is never used.
TEST(InstanceChannel, TheSocketLiesWhereOnlyThisUserCanReachIt) {
    QTemporaryDir root;
    const QString runtime = root.filePath(QStringLiteral("run"));
    ASSERT_TRUE(FileSystem::createFolder(runtime, 0700));
    const QString temp = root.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(FileSystem::createFolder(temp, 0700));
    ASSERT_TRUE(FileSystem::setPermissions(temp, 01777));
    ScopedVariable tmpdir("TMPDIR", temp.toUtf8());
    const QString ours = QDir(temp).filePath(QStringLiteral("marovelle-%1").arg(FileSystem::currentUserID()));
    const QString name = InstanceChannel::socketName(QStringLiteral("/daten"));
    {
        ScopedVariable variable("XDG_RUNTIME_DIR", runtime.toUtf8());
        EXPECT_EQ(InstanceChannel::socketPath(QStringLiteral("/daten")), QDir(runtime).filePath(name));
        // A runtime folder others can enter is passed over.
        ASSERT_TRUE(FileSystem::setPermissions(runtime, 0755));
        EXPECT_EQ(InstanceChannel::socketPath(QStringLiteral("/daten")), QDir(ours).filePath(name));
        EXPECT_EQ(FileStatus::ofEntry(ours)->permissions, 0700);
    }
    ScopedVariable unset("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(InstanceChannel::socketPath(QStringLiteral("/daten")), QDir(ours).filePath(name));

    // Someone made our folder in the shared temporary folder first: open to all, or a link.
    ASSERT_TRUE(FileSystem::setPermissions(ours, 0777));
    const auto squatted = InstanceChannel::socketPath(QStringLiteral("/daten"));
    ASSERT_FALSE(squatted);
    EXPECT_TRUE(squatted.error().contains(ours)) << squatted.error().toStdString();
    ASSERT_TRUE(QDir(ours).removeRecursively());
    ASSERT_TRUE(FileSystem::createLink(QFile::encodeName(runtime), ours));
    EXPECT_FALSE(InstanceChannel::socketPath(QStringLiteral("/daten")));
}

TEST_F(ChannelTest, ALaterLaunchHandsItsLinksOverAndIsAnswered) {
    EXPECT_EQ(InstanceChannel::handOver(path, {QUrl(QStringLiteral("marovelle://playlist/x"))}, 200),
              InstanceChannel::HandOver::noListener);

    InstanceChannel running(clock);
    ASSERT_TRUE(running.listen(path));
    QSignalSpy links(&running, &InstanceChannel::linksReceived);
    QSignalSpy activated(&running, &InstanceChannel::activationRequested);
    const QList<QUrl> sent{QUrl(QStringLiteral("marovelle://playlist/x")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/a b.marovelleplaylist"))};
    EXPECT_EQ(outcome(launch(sent)), InstanceChannel::HandOver::delivered);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].value<QList<QUrl>>(), sent);
    EXPECT_EQ(activated.count(), 1);

    // Without links the window still comes forward.
    EXPECT_EQ(outcome(launch({})), InstanceChannel::HandOver::delivered);
    EXPECT_EQ(activated.count(), 2);
    EXPECT_EQ(links.count(), 1);

    // More than one message holds: the links that fit, each whole.
    QList<QUrl> many;
    for (int i = 0; i < 3000; ++i)
        many << QUrl::fromLocalFile(QStringLiteral("/musik/titel-%1.mp3").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(outcome(launch(many)), InstanceChannel::HandOver::delivered);
    ASSERT_EQ(links.count(), 2);
    const auto received = links[1][0].value<QList<QUrl>>();
    ASSERT_FALSE(received.isEmpty());
    EXPECT_LT(received.size(), many.size());
    EXPECT_EQ(received, many.mid(0, received.size()));
    EXPECT_EQ(running.connectionCount(), 0);
    EXPECT_EQ(InstanceChannel::parseMessage("kein link\n\nmarovelle://b2b?x\n").size(), 1);

    // The running instance's lock says the socket it finds is stale: it takes its place.
    InstanceChannel next(clock);
    ASSERT_TRUE(next.listen(path));
}

// Links can carry sign-in codes: neither end talks to a process of another user. Here the
// other user is simulated by naming one that this process is not.
TEST_F(ChannelTest, NoLinkCrossesToOrFromAnotherUser) {
    const uint stranger = FileSystem::currentUserID() + 4711;
    const QList<QUrl> code{QUrl(QStringLiteral("marovelle://mixcloud?code=geheim"))};
    {
        InstanceChannel::Options options;
        options.userID = stranger;
        InstanceChannel theirs(clock, options);
        ASSERT_TRUE(theirs.listen(path));
        QSignalSpy links(&theirs, &InstanceChannel::linksReceived);
        QSignalSpy activated(&theirs, &InstanceChannel::activationRequested);
        EXPECT_EQ(outcome(launch(code)), InstanceChannel::HandOver::noAnswer);
        EXPECT_EQ(links.count(), 0);
        EXPECT_EQ(activated.count(), 0);
        EXPECT_EQ(theirs.connectionCount(), 0);
    }

    InstanceChannel ours(clock);
    ASSERT_TRUE(ours.listen(path));
    QSignalSpy links(&ours, &InstanceChannel::linksReceived);
    EXPECT_EQ(outcome(launch(code, stranger)), InstanceChannel::HandOver::foreignListener);
    // Connections are taken in order: once the next one is answered, the refused one was
    // seen, and brought nothing.
    const QList<QUrl> next{QUrl(QStringLiteral("marovelle://playlist/x"))};
    EXPECT_EQ(outcome(launch(next)), InstanceChannel::HandOver::delivered);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].value<QList<QUrl>>(), next);
}

// A flood of connections cannot hold the channel: beyond the cap they are closed unread,
// and one that says nothing is closed after a few seconds.
TEST_F(ChannelTest, ConnectionsAreCappedAndIdleOnesClosed) {
    InstanceChannel running(clock);
    ASSERT_TRUE(running.listen(path));
    QSignalSpy links(&running, &InstanceChannel::linksReceived);
    const int cap = InstanceChannel::Options{}.maxConnections;
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < cap; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(path);
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
        idle.back()->write("marovelle://playlist/x\n");  // never finished
    }
    QTRY_COMPARE(running.connectionCount(), cap);
    QLocalSocket extra;
    extra.connectToServer(path);
    ASSERT_TRUE(extra.waitForConnected(5000));
    QTRY_COMPARE(extra.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(running.connectionCount(), cap);

    clock.advance(InstanceChannel::Options{}.idleMs - 1);
    EXPECT_EQ(running.connectionCount(), cap);
    clock.advance(1);
    EXPECT_EQ(running.connectionCount(), 0);
    for (const auto& socket : idle)
        QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);

    // A message over the size limit is cut off at once.
    QLocalSocket flood;
    flood.connectToServer(path);
    ASSERT_TRUE(flood.waitForConnected(5000));
    flood.write(QByteArray(InstanceChannel::maxMessageBytes + 10, 'x'));
    QTRY_COMPARE(flood.state(), QLocalSocket::UnconnectedState);

    EXPECT_EQ(outcome(launch({QUrl(QStringLiteral("marovelle://playlist/y"))})), InstanceChannel::HandOver::delivered);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].value<QList<QUrl>>().size(), 1);
}
