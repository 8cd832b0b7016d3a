#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "ui/kit/ArtworkCache.h"
#include "ui/kit/KitServices.h"

namespace marovelle::test {

// A QML engine with the kit's module and services, on a clock the test advances.
struct KitFixture {
    ManualClock clock;
    BackgroundWork work;
    ArtworkCache artwork{work};
    KitServices services{clock, work, artwork};
    QQmlEngine engine;

    KitFixture();
    ~KitFixture();
    // Builds `qml` (which imports what it needs) with `properties`; fails the test on errors.
    std::unique_ptr<QObject> create(const QByteArray& qml, const QVariantMap& properties = {});
    // A window of `size` holding the item `qml` builds, shown and exposed.
    std::unique_ptr<QQuickWindow> show(const QByteArray& qml, QSize size, const QVariantMap& properties = {});
};

// Waits until every visible row of the window's track tables shows what it loads (cover and
// waveform) and none of them is still fading or revealing it. Fails the test after 10 s.
void settle(QQuickWindow& window);
// Waits until `item` and everything above it are fully opaque and at their own scale: its
// entrance is over. Fails the test after 10 s.
void waitUntilShown(const QQuickItem* item);

}  // namespace marovelle::test
