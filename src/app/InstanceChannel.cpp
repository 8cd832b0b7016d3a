#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include "library/settings/AppSettings.h"
#include "platform/files/FileSystem.h"

namespace marovelle {

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::socketName(const QString& dataFolder) {
    const QByteArray folder = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("marovelle-%1-%2").arg(FileSystem::currentUserID()).arg(QString::fromLatin1(hash));
}

QString InstanceChannel::socketName() {
    return socketName(AppSettings::dataFolder());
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

bool InstanceChannel::handOver(const QString& name, const QList<QUrl>& links, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const QUrl& link : links) {
        const QByteArray line = link.toString(QUrl::FullyEncoded).toUtf8() + '\n';
        if (message.size() + line.size() >= maxMessageBytes)
            break;
        message += line;
    }
    // An empty message still brings the running window forward.
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool InstanceChannel::listen(const QString& name) {
    m_server = std::make_unique<QLocalServer>();
    // Only this user may hand links to the running program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // A socket left by a crashed instance: nobody answers on it, so it may go.
        if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
            QLocalServer::removeServer(name);
            if (!m_server->listen(name))
                return false;
        } else {
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return true;
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > maxMessageBytes)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            socket->deleteLater();
            if (buffer->size() > maxMessageBytes)
                return;
            if (socket->isOpen())
                *buffer += socket->readAll();
            emit activationRequested();
            if (const QList<QUrl> links = parseMessage(*buffer); !links.isEmpty())
                emit linksReceived(links);
        });
    }
}

}  // namespace marovelle
