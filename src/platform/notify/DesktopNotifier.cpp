#include "platform/notify/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace marovelle {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

bool DesktopNotifier::isAvailable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(kService).value();
}

QDBusMessage DesktopNotifier::notification(const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("marovelle"));
    hints.insert(QStringLiteral("image-path"), QStringLiteral("marovelle"));
    // The icon by its name in the icon theme, where the desktop entry's icon is installed.
    call << QStringLiteral("Marovelle") << quint32(0) << QStringLiteral("marovelle") << title << body << QStringList()
         << hints << qint32(-1);
    return call;
}

bool DesktopNotifier::post(const QString& title, const QString& body) {
    if (!isAvailable())
        return false;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(notification(title, body), QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace marovelle
