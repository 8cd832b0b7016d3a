#include "KitFixture.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QAbstractAnimation>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "ui/kit/KitModule.h"
#include "ui/kit/tracktable/TrackCellView.h"
#include "ui/kit/tracktable/TrackListView.h"
#include "ui/kit/tracktable/TrackPreviewWaveform.h"

namespace marovelle::test {

namespace {

std::vector<TrackCellView*> visibleCells(QQuickItem* item) {
    std::vector<TrackCellView*> found;
    if (auto* cell = qobject_cast<TrackCellView*>(item); cell && cell->isVisible())
        found.push_back(cell);
    for (QQuickItem* child : item->childItems())
        for (TrackCellView* c : visibleCells(child))
            found.push_back(c);
    return found;
}

// A cover fading in or a waveform being revealed runs an animation owned by its item.
bool animating(const QObject& item) {
    for (const QAbstractAnimation* a : item.findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running)
            return true;
    return false;
}

}  // namespace

void settle(QQuickWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor([&window] {
        for (TrackCellView* cell : visibleCells(window.contentItem())) {
            if (cell->waitsForCover() || animating(*cell))
                return false;
            TrackPreviewWaveform* wave = cell->previewWave();
            if (wave->isVisible() && wave->hasWaveform() && (!wave->hasBitmap() || animating(*wave)))
                return false;
        }
        return true;
    }, 10000));
}

void waitUntilShown(const QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([item] {
        for (const QQuickItem* i = item; i; i = i->parentItem())
            if (i->opacity() < 1 || i->scale() != 1)
                return false;
        return true;
    }, 10000));
}

KitFixture::KitFixture() {
    KitModule::prepare(engine);
    engine.rootContext()->setContextProperty(QLatin1String(KitServices::contextName), &services);
}

KitFixture::~KitFixture() { work.shutdown(); }

std::unique_ptr<QObject> KitFixture::create(const QByteArray& qml, const QVariantMap& properties) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Test.qml")));
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    return object;
}

std::unique_ptr<QQuickWindow> KitFixture::show(const QByteArray& qml, QSize size, const QVariantMap& properties) {
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    std::unique_ptr<QObject> object = create(qml, properties);
    auto* item = qobject_cast<QQuickItem*>(object.release());
    if (!item)
        return window;
    item->setParent(window.get());
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(size));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

}  // namespace marovelle::test
