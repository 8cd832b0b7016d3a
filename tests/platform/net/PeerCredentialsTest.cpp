#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <cerrno>

#include "platform/files/FileSystem.h"
#include "platform/net/PeerCredentials.h"

namespace marovelle {
namespace {

TEST(PeerCredentials, BothEndsSeeTheOthersUser) {
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.filePath(QStringLiteral("s"))));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    ASSERT_TRUE(client.waitForConnected(5000));
    // The listener is known before it accepted anyone.
    EXPECT_EQ(PeerCredentials::userID(client.socketDescriptor()), FileSystem::currentUserID());
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QLocalSocket* accepted = server.nextPendingConnection();
    EXPECT_EQ(PeerCredentials::userID(accepted->socketDescriptor()), FileSystem::currentUserID());

    EXPECT_EQ(PeerCredentials::userID(-1).error(), FileError{EBADF});
    QLocalSocket unconnected;
    EXPECT_FALSE(PeerCredentials::userID(unconnected.socketDescriptor()));
}

}  // namespace
}  // namespace marovelle
