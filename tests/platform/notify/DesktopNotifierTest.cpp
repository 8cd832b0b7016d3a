#include <gtest/gtest.h>

#include "platform/notify/DesktopNotifier.h"

using namespace marovelle;

// Test machines have no desktop session: posting must quietly do nothing there.
TEST(DesktopNotifier, WithoutSessionBusPostingDoesNothing) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marovelle-test-bus");
    if (!DesktopNotifier::isAvailable()) {
        EXPECT_FALSE(DesktopNotifier::post(QStringLiteral("Import fertig"), QStringLiteral("3 Titel")));
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
