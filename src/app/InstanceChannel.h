#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <map>
#include <memory>

#include "platform/files/FileSystem.h"
#include "platform/work/Clock.h"

class QLocalSocket;

namespace marovelle {

// The messenger between launches of one data folder. Which launch runs is decided by the
// data folder's lock (SingleInstance); a later launch hands the links it was started with
// to the running one here and ends, and the running one routes them as if the desktop had
// opened them there. Links can carry sign-in codes: both ends check that the other belongs
// to this user before a byte of them is sent or read, and the socket lies in a folder only
// this user can reach.
//
// A message is the links, one per line, closed by an empty line; the running instance
// answers "ok" once it has taken them.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxMessageBytes = 64 * 1024;

    struct Options {
        // The user both ends must belong to; tests name another one.
        uint userID = FileSystem::currentUserID();
        // Connections beyond this are closed unread.
        int maxConnections = 32;
        // A connection that has not delivered its message by then is closed.
        int idleMs = 5000;
    };
    explicit InstanceChannel(Clock& clock, QObject* parent = nullptr);
    InstanceChannel(Clock& clock, Options options, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Per user and per data folder, so that test runs with their own data folder stay apart.
    static QString socketName(const QString& dataFolder);
    // The user's runtime folder ($XDG_RUNTIME_DIR) when it is the user's own and private;
    // else a private folder of ours in the temporary folder. A folder someone else owns or
    // can enter is refused, with the reason in German.
    static std::expected<QString, QString> runtimeFolder();
    static std::expected<QString, QString> socketPath(const QString& dataFolder);

    // The links among the launch arguments: "marovelle:" links, "file:" links and paths of
    // existing files and folders (made absolute). Flags ("-…") are left out; any other
    // argument is left out and named in `unusable` when given.
    static QList<QUrl> linksFromArguments(const QStringList& arguments, const QString& workingDirectory,
                                          QStringList* unusable = nullptr);

    enum class HandOver {
        delivered,        // the running instance took the links
        noListener,       // nobody listens at `path`
        foreignListener,  // the listener belongs to another user: nothing was sent
        noAnswer,         // sent, but not confirmed in time
    };
    // Hands `links` to the instance listening at `path` and waits for its answer. Links
    // beyond the size of one message are left out whole. Blocks; for a launch that has
    // nothing else to do.
    static HandOver handOver(const QString& path, const QList<QUrl>& links, int timeoutMs = 10000,
                             uint userID = FileSystem::currentUserID());

    // Becomes the listener at `path`. The caller holds the data folder's lock, so a socket
    // found there was left by an instance that ended without cleaning up.
    bool listen(const QString& path);
    bool isListening() const { return m_server && m_server->isListening(); }
    int connectionCount() const { return int(m_connections.size()); }

    // Splits a received message into links; lines that are not valid links are dropped.
    static QList<QUrl> parseMessage(const QByteArray& message);

signals:
    // The links of a later launch, in their order, after the request to bring the running
    // window forward.
    void linksReceived(const QList<QUrl>& links);
    void activationRequested();

private:
    struct Connection {
        QByteArray buffer;
        Clock::Handle timeout = 0;
    };

    void accept();
    void read(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    Clock& m_clock;
    Options m_options;
    std::unique_ptr<QLocalServer> m_server;
    std::map<QLocalSocket*, Connection> m_connections;
};

}  // namespace marovelle
