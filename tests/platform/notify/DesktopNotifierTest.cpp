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

TEST(DesktopNotifier, NotificationsCarryTheApplicationsIcon) {
    const QList<QVariant> arguments = DesktopNotifier::notification(QStringLiteral("Import fertig"),
                                                                    QStringLiteral("3 Titel"))
                                          .arguments();
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments.at(0).toString(), u"Marovelle");
    EXPECT_EQ(arguments.at(2).toString(), u"marovelle");  // app_icon
    EXPECT_EQ(arguments.at(3).toString(), u"Import fertig");
    const QVariantMap hints = arguments.at(6).toMap();
    EXPECT_EQ(hints.value(QStringLiteral("image-path")).toString(), u"marovelle");
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), u"marovelle");
}
