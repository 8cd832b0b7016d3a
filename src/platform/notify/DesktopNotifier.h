#pragma once

#include <QDBusMessage>
#include <QString>

namespace marovelle {

// Posts a notification with the default sound through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Without a session bus or service it
// does nothing: a notice is a courtesy, never a condition for the work behind it.
class DesktopNotifier {
public:
    // True when the service answered; the notice is then on its way.
    static bool post(const QString& title, const QString& body);
    // Whether a session bus with the notification service is reachable.
    static bool isAvailable();
    // The Notify call `post` sends: application "Marovelle" with its icon "marovelle".
    static QDBusMessage notification(const QString& title, const QString& body);
};

}  // namespace marovelle
