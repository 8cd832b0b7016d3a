#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"
#include "platform/net/PeerCredentials.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

constexpr QByteArrayView acknowledgement = "ok\n";

bool complete(const QByteArray& message) {
    return message == "\n" || message.endsWith("\n\n");
}

bool sameUser(const QLocalSocket& socket, uint userID) {
    const auto peer = PeerCredentials::userID(socket.socketDescriptor());
    return peer && *peer == userID;
}

}  // namespace

InstanceChannel::InstanceChannel(Clock& clock, QObject* parent) : InstanceChannel(clock, Options{}, parent) {}

InstanceChannel::InstanceChannel(Clock& clock, Options options, QObject* parent)
    : QObject(parent), m_clock(clock), m_options(options) {}

InstanceChannel::~InstanceChannel() {
    for (auto& [socket, connection] : m_connections) {
        m_clock.cancel(connection.timeout);
        socket->disconnect(this);
    }
}

QString InstanceChannel::socketName(const QString& dataFolder) {
    // One folder reached through a link is still one folder.
    const QFileInfo info(dataFolder);
    const QString canonical = info.canonicalFilePath();
    const QByteArray folder = (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("marovelle-%1-%2").arg(FileSystem::currentUserID()).arg(QString::fromLatin1(hash));
}

std::expected<QString, QString> InstanceChannel::runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        const auto status = FileStatus::ofEntry(runtime);
        if (status && status->isDirectory() && status->owner == FileSystem::currentUserID()
            && (status->permissions & 077) == 0)
            return QDir::cleanPath(runtime);
    }
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("marovelle-%1").arg(FileSystem::currentUserID()));
    if (auto ours = FileSystem::ensureOwnPrivateFolder(folder); !ours)
        return std::unexpected(localizedText(QStringLiteral("Der Ordner {0} gehört nicht allein dir ({1})."),
                                             {folder, ours.error().description()}));
    return folder;
}

std::expected<QString, QString> InstanceChannel::socketPath(const QString& dataFolder) {
    const auto folder = runtimeFolder();
    if (!folder)
        return folder;
    return QDir(*folder).filePath(socketName(dataFolder));
}

QList<QUrl> InstanceChannel::linksFromArguments(const QStringList& arguments, const QString& workingDirectory,
                                                QStringList* unusable) {
    QList<QUrl> links;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(u'-'))
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == u"marovelle" || (scheme == u"file" && url.isLocalFile()))) {
            links.append(url);
            continue;
        }
        const QFileInfo file(QDir(workingDirectory), argument);
        if (file.exists())
            links.append(QUrl::fromLocalFile(file.absoluteFilePath()));
        else if (unusable)
            unusable->append(argument);
    }
    return links;
}

QList<QUrl> InstanceChannel::parseMessage(const QByteArray& message) {
    QList<QUrl> links;
    for (const QByteArray& line : message.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            links.append(url);
    }
    return links;
}

InstanceChannel::HandOver InstanceChannel::handOver(const QString& path, const QList<QUrl>& links, int timeoutMs,
                                                    uint userID) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return HandOver::noListener;
    // The links may carry sign-in codes: none goes to a listener of another user.
    if (!sameUser(socket, userID)) {
        socket.abort();
        return HandOver::foreignListener;
    }
    QByteArray message;
    for (const QUrl& link : links) {
        const QByteArray line = link.toString(QUrl::FullyEncoded).toUtf8() + '\n';
        if (message.size() + line.size() >= maxMessageBytes)
            break;
        message += line;
    }
    // The empty line ends the message; alone, it still brings the running window forward.
    message += '\n';
    socket.write(message);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.readAll();
    answer += socket.readAll();
    socket.abort();
    return answer == acknowledgement ? HandOver::delivered : HandOver::noAnswer;
}

bool InstanceChannel::listen(const QString& path) {
    m_server = std::make_unique<QLocalServer>();
    // The folder is private already; the socket is too.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return true;
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Nothing is read from another user's process, and a flood of connections is cut
        // off, not queued.
        if (!sameUser(*socket, m_options.userID) || connectionCount() >= m_options.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Connection& connection = m_connections[socket];
        connection.timeout = m_clock.after(m_options.idleMs, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        read(socket);
    }
}

void InstanceChannel::read(QLocalSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    QByteArray& buffer = it->second.buffer;
    buffer += socket->readAll();
    if (buffer.size() > maxMessageBytes) {
        drop(socket);
        return;
    }
    if (!complete(buffer))
        return;
    const QByteArray message = std::move(buffer);
    socket->write(acknowledgement.data(), acknowledgement.size());
    socket->flush();
    m_clock.cancel(it->second.timeout);
    m_connections.erase(it);
    socket->disconnect(this);
    socket->disconnectFromServer();
    socket->deleteLater();
    emit activationRequested();
    if (const QList<QUrl> links = parseMessage(message); !links.isEmpty())
        emit linksReceived(links);
}

void InstanceChannel::drop(QLocalSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    m_clock.cancel(it->second.timeout);
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

}  // namespace marovelle
