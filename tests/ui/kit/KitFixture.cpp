#include "KitFixture.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "ui/kit/KitModule.h"

namespace marovelle::test {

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
