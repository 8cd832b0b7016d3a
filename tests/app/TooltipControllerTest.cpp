#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "ui/kit/TooltipAnchor.h"
#include "app/TooltipController.h"
#include "app/InterfaceEvents.h"
#include "app/UIState.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

namespace {

class TooltipControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = std::make_unique<TooltipController>(clock, &events, [this] { return pointer; });
        window.setGeometry(0, 0, 400, 300);
        for (QQuickItem** item : {&first, &second}) {
            *item = new QQuickItem(window.contentItem());
            (*item)->setSize({50, 20});
        }
        first->setPosition({100, 100});
        second->setPosition({200, 100});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QPointF centreOf(QQuickItem* item) const {
        return window.mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void pointAt(QQuickItem* item) { pointer = centreOf(item); }

    // Shows `item`'s tooltip the usual way: the pointer rests on it past the delay.
    void showOn(QQuickItem* item, const QString& text = QStringLiteral("Hilfe")) {
        pointAt(item);
        controller->show(text, std::nullopt, item);
        clock.advance(TooltipController::restDelayMs);
        ASSERT_EQ(controller->state(), TooltipController::State::shown);
    }

    InterfaceEvents events;
    ManualClock clock{100000};
    std::unique_ptr<TooltipController> controller;
    QPointF pointer{-1000, -1000};
    QQuickWindow window;
    QQuickItem* first = nullptr;
    QQuickItem* second = nullptr;
};

}  // namespace

TEST_F(TooltipControllerTest, ShowsAfterTheRestAndHidesWhenThePointerLeaves) {
    pointAt(first);
    controller->show(QStringLiteral("Einstellungen"), QStringLiteral("⌘,"), first);
    EXPECT_EQ(controller->state(), TooltipController::State::pending);
    clock.advance(179);
    EXPECT_FALSE(controller->model().visible());
    clock.advance(1);
    EXPECT_EQ(controller->state(), TooltipController::State::shown);
    EXPECT_EQ(controller->model().text(), u"Einstellungen");
    EXPECT_EQ(controller->model().keys(), (QStringList{"⌘", ","}));
    EXPECT_FALSE(controller->model().above());

    // The watcher notices the pointer leaving at its next tick, then the panel fades out.
    pointer = QPointF(5, 5);
    clock.advance(TooltipController::watcherIntervalMs);
    EXPECT_EQ(controller->state(), TooltipController::State::fading);
    EXPECT_FALSE(controller->model().visible());
    clock.advance(TooltipController::orderOutMs);
    EXPECT_EQ(controller->state(), TooltipController::State::idle);
}

TEST_F(TooltipControllerTest, PassingOverQuicklyShowsNothing) {
    pointAt(first);
    controller->show(QStringLiteral("Hilfe"), std::nullopt, first);
    clock.advance(100);
    pointer = QPointF(5, 5);
    clock.advance(200);
    EXPECT_EQ(controller->state(), TooltipController::State::idle);
    EXPECT_FALSE(controller->model().visible());
}

TEST_F(TooltipControllerTest, ShortDelayRightAfterHidingAndWhileShown) {
    showOn(first);
    // While a bubble is shown, the next anchor's follows quickly; the old one stays until then.
    pointAt(second);
    controller->show(QStringLiteral("Zweite"), std::nullopt, second);
    EXPECT_EQ(controller->state(), TooltipController::State::pending);
    EXPECT_TRUE(controller->model().visible());
    clock.advance(TooltipController::shortDelayMs);
    EXPECT_EQ(controller->model().text(), u"Zweite");

    // Within 0.6 s of hiding: short delay; later: the full rest again.
    controller->hide();
    clock.advance(500);
    pointAt(first);
    controller->show(QStringLiteral("Erste"), std::nullopt, first);
    clock.advance(TooltipController::shortDelayMs);
    EXPECT_EQ(controller->state(), TooltipController::State::shown);

    controller->hide();
    clock.advance(700);
    controller->show(QStringLiteral("Erste"), std::nullopt, first);
    clock.advance(TooltipController::shortDelayMs);
    EXPECT_EQ(controller->state(), TooltipController::State::pending);
    clock.advance(TooltipController::restDelayMs - TooltipController::shortDelayMs);
    EXPECT_EQ(controller->state(), TooltipController::State::shown);
}

TEST_F(TooltipControllerTest, StaleRequestsChangeNothing) {
    // An empty text neither shows nor cancels the pending showing of another control.
    pointAt(first);
    controller->show(QStringLiteral("Hilfe"), std::nullopt, first);
    controller->show(QString(), std::nullopt, second);
    EXPECT_EQ(controller->owner(), first);
    // A hide from a view that is not the owner changes nothing.
    controller->hide(second);
    clock.advance(TooltipController::restDelayMs);
    EXPECT_EQ(controller->state(), TooltipController::State::shown);
    controller->hide(second);
    EXPECT_TRUE(controller->model().visible());
    controller->hide(first);
    EXPECT_FALSE(controller->model().visible());

    // A showing whose anchor has lost its place as owner does nothing.
    clock.advance(1000);
    controller->show(QStringLiteral("Erste"), std::nullopt, first);
    pointAt(second);
    clock.advance(100);
    controller->show(QStringLiteral("Zweite"), std::nullopt, second);
    clock.advance(TooltipController::restDelayMs);
    EXPECT_EQ(controller->model().text(), u"Zweite");
}

TEST_F(TooltipControllerTest, AnchorThatGoesAwayHidesItsTooltip) {
    showOn(first);
    delete first;
    first = nullptr;
    clock.advance(TooltipController::watcherIntervalMs);
    EXPECT_FALSE(controller->model().visible());

    // An anchor outside any window shows nothing.
    auto* loose = new QQuickItem;
    controller->show(QStringLiteral("Lose"), std::nullopt, loose);
    clock.advance(1000);
    EXPECT_EQ(controller->state(), TooltipController::State::idle);
    delete loose;
}

TEST_F(TooltipControllerTest, ClicksKeysAndScrollingHideAndPassOn) {
    struct Case {
        const char* name;
        std::function<void(QQuickWindow&)> send;
    };
    const Case cases[] = {
        {"key", [](QQuickWindow& w) { QTest::keyClick(&w, Qt::Key_A); }},
        {"left click", [](QQuickWindow& w) { QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10)); QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"right click", [](QQuickWindow& w) { QTest::mousePress(&w, Qt::RightButton, {}, QPoint(10, 10)); QTest::mouseRelease(&w, Qt::RightButton, {}, QPoint(10, 10)); }},
        {"scroll", [](QQuickWindow& w) {
             QWheelEvent wheel(QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton, {},
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&w, &wheel);
         }},
    };
    for (const Case& c : cases) {
        clock.advance(1000);
        showOn(first);
        c.send(window);
        EXPECT_FALSE(controller->model().visible()) << c.name;
        EXPECT_EQ(controller->state(), TooltipController::State::fading) << c.name;
    }
}

TEST(TooltipPlacement, BelowAboveAndInsideTheScreen) {
    const QRectF screen(0, 0, 1000, 800);
    const QSizeF size(100, 30);
    struct Case {
        const char* name;
        QRectF anchor;
        TooltipController::Placement expected;
    };
    const Case cases[] = {
        {"below, centred", {400, 100, 40, 20}, {{370, 122, 100, 30}, false}},
        {"near the bottom: above", {400, 760, 40, 20}, {{370, 728, 100, 30}, true}},
        {"just fits below", {400, 744, 40, 20}, {{370, 766, 100, 30}, false}},
        {"right edge: shifted left", {980, 100, 20, 20}, {{896, 122, 100, 30}, false}},
        {"left edge: shifted right", {0, 100, 20, 20}, {{4, 122, 100, 30}, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TooltipController::place(c.anchor, size, screen), c.expected) << c.name;
    // Wider than the screen: the left limit wins.
    EXPECT_EQ(TooltipController::place({400, 100, 40, 20}, {1200, 30}, screen).frame.x(), 4);
}

TEST(TooltipKeys, ModifiersLeadingOneEachTheRestAsOneKey) {
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("⌘⇧K"), {"⌘", "⇧", "K"}},
        {QStringLiteral("⌘⌫"), {"⌘", "⌫"}},
        {QStringLiteral("esc"), {"esc"}},
        {QString(), {}},
        {QStringLiteral("⌥⌃⇧⌘"), {"⌥", "⌃", "⇧", "⌘"}},
        {QStringLiteral("⌘K⇧"), {"⌘", "K⇧"}},
    };
    for (const auto& [shortcut, keys] : cases)
        EXPECT_EQ(TooltipControllerModel::shortcutKeys(shortcut), keys) << shortcut.toStdString();
}

TEST_F(TooltipControllerTest, OnePanelPlacedAtTheBubblesSizeAndOrderedOutAfterTheFade) {
    QQmlEngine engine;
    MarovelleApp::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Window {
            width: 400; height: 300; visible: true
            Rectangle { objectName: "button"; x: 100; y: 100; width: 60; height: 24 }
            Rectangle { objectName: "other"; x: 200; y: 100; width: 60; height: 24 }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* host = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    auto* button = host->findChild<QQuickItem*>(QStringLiteral("button"));
    auto* other = host->findChild<QQuickItem*>(QStringLiteral("other"));

    pointer = host->mapToGlobal(QPoint(130, 112));
    controller->show(QStringLiteral("Einstellungen"), QStringLiteral("⌘,"), button);
    clock.advance(TooltipController::restDelayMs);
    QQuickWindow* panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->flags() & Qt::WindowTransparentForInput);
    const QRect frame = panel->geometry();
    EXPECT_GT(frame.width(), 60);  // the text never wraps
    EXPECT_EQ(frame, controller->frame().toAlignedRect());
    EXPECT_NEAR(frame.center().x(), host->mapToGlobal(QPoint(130, 0)).x(), 1);
    EXPECT_EQ(frame.top(), host->mapToGlobal(QPoint(0, 124 + 2)).y());

    // A new showing during the fade keeps the panel; a late removal does not take it away.
    controller->hide();
    clock.advance(100);
    pointer = host->mapToGlobal(QPoint(230, 112));
    controller->show(QStringLiteral("Andere"), std::nullopt, other);
    clock.advance(TooltipController::shortDelayMs);
    clock.advance(TooltipController::orderOutMs);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(controller->panel(), panel);

    controller->hide();
    clock.advance(TooltipController::orderOutMs);
    EXPECT_FALSE(panel->isVisible());
}

TEST(TooltipModifier, HoverAsksTheWindowsControllerAndLeavingTheWindowHides) {
    InterfaceEvents events;
    QQmlEngine engine;
    MarovelleApp::prepareEngine(engine);
    // Goes before the engine: its bubble is a view of that engine.
    ManualClock clock;
    TooltipController controller(clock, &events);
    engine.rootContext()->setContextProperty(QStringLiteral("tooltipController"), &controller);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Marovelle.Kit
        Window {
            width: 300; height: 200; visible: true
            Rectangle {
                objectName: "button"; x: 50; y: 50; width: 80; height: 30
                TooltipModifier.text: "Einstellungen"
                TooltipModifier.shortcut: "⌘,"
                MouseArea { objectName: "area"; anchors.fill: parent; property int clicks: 0; onClicked: clicks++ }
            }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* host = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    auto* button = host->findChild<QQuickItem*>(QStringLiteral("button"));
    auto* anchor = qobject_cast<TooltipAnchor*>(qmlAttachedPropertiesObject<TooltipModifier>(button, false));
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->text(), u"Einstellungen");

    QTest::mouseMove(host, QPoint(10, 10));
    QTest::mouseMove(host, QPoint(90, 65));
    EXPECT_EQ(controller.owner(), button);
    EXPECT_EQ(controller.state(), TooltipController::State::pending);

    // Clicks go through to the control underneath.
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(90, 65));
    EXPECT_EQ(host->findChild<QObject*>(QStringLiteral("area"))->property("clicks").toInt(), 1);

    QTest::mouseMove(host, QPoint(90, 65));
    controller.show(anchor->text(), anchor->shortcut(), button);
    button->setParentItem(nullptr);  // removed from its window
    EXPECT_EQ(controller.state(), TooltipController::State::idle);
    button->setParentItem(host->contentItem());
}

TEST_F(TooltipControllerTest, BeginningASheetOrOpeningAMenuHides) {
    UIState ui(clock, &events);
    struct Case {
        const char* name;
        std::function<void()> begin;
    };
    const Case cases[] = {
        {"playlist prompt", [&] { ui.setPlaylistPrompt(PlaylistPrompt::creating({})); }},
        {"folder prompt", [&] { ui.setFolderPrompt(FolderPrompt::creating(std::nullopt)); }},
        {"smart playlist prompt",
         [&] { ui.setSmartPlaylistPrompt(SmartPlaylistPrompt::creating(QString(), std::nullopt, true)); }},
        {"playlist sheet",
         [&] { ui.openPlaylistRoute(PlaylistOpenRoute::exchangeFile(QUrl::fromLocalFile("/tmp/a.marovelleplaylist"))); }},
        {"backups sheet", [&] { ui.setShowBackups(true); }},
        {"menu", [this] { events.postMenuOpening(); }},
    };
    for (const Case& c : cases) {
        clock.advance(1000);
        showOn(first);
        c.begin();
        EXPECT_FALSE(controller->model().visible()) << c.name;
        EXPECT_EQ(controller->state(), TooltipController::State::fading) << c.name;
    }

    // Closing a sheet, or a partner's mirrored interface opening one, leaves the bubble alone.
    clock.advance(1000);
    showOn(first);
    ui.setPlaylistPrompt(std::nullopt);
    UIState mirror(clock);
    mirror.setFolderPrompt(FolderPrompt::creating(std::nullopt));
    EXPECT_EQ(controller->state(), TooltipController::State::shown);
}
