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

#include <map>

#include "app/MarovelleApp.h"
#include "app/TooltipAnchor.h"
#include "app/TooltipController.h"
#include "app/InterfaceEvents.h"
#include "app/UIState.h"

using namespace marovelle;

namespace {

// Time that moves only when the test says so.
class ManualClock final : public TooltipClock {
public:
    struct Task {
        qint64 due;
        int interval;  // 0: once
        std::function<void()> run;
    };

    qint64 now() const override { return m_now; }
    Handle after(int ms, std::function<void()> task) override {
        m_tasks[++m_next] = {m_now + ms, 0, std::move(task)};
        return m_next;
    }
    Handle every(int ms, std::function<void()> task) override {
        m_tasks[++m_next] = {m_now + ms, ms, std::move(task)};
        return m_next;
    }
    void cancel(Handle handle) override { m_tasks.erase(handle); }

    void advance(qint64 ms) {
        const qint64 end = m_now + ms;
        for (;;) {
            auto next = m_tasks.end();
            for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
                if (it->second.due <= end && (next == m_tasks.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_tasks.end())
                break;
            m_now = next->second.due;
            std::function<void()> run = next->second.run;
            if (next->second.interval > 0)
                next->second.due += next->second.interval;
            else
                m_tasks.erase(next);
            run();
        }
        m_now = end;
    }

private:
    std::map<Handle, Task> m_tasks;
    qint64 m_now = 100000;
    Handle m_next = 0;
};

class TooltipControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto clock = std::make_unique<ManualClock>();
        time = clock.get();
        controller = std::make_unique<TooltipController>(&events, std::move(clock), [this] { return pointer; });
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
        time->advance(TooltipController::restDelayMs);
        ASSERT_EQ(controller->state(), TooltipController::State::shown);
    }

    InterfaceEvents events;
    ManualClock* time = nullptr;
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
    time->advance(179);
    EXPECT_FALSE(controller->model().visible());
    time->advance(1);
    EXPECT_EQ(controller->state(), TooltipController::State::shown);
    EXPECT_EQ(controller->model().text(), u"Einstellungen");
    EXPECT_EQ(controller->model().keys(), (QStringList{"⌘", ","}));
    EXPECT_FALSE(controller->model().above());

    // The watcher notices the pointer leaving at its next tick, then the panel fades out.
    pointer = QPointF(5, 5);
    time->advance(TooltipController::watcherIntervalMs);
    EXPECT_EQ(controller->state(), TooltipController::State::fading);
    EXPECT_FALSE(controller->model().visible());
    time->advance(TooltipController::orderOutMs);
    EXPECT_EQ(controller->state(), TooltipController::State::idle);
}

TEST_F(TooltipControllerTest, PassingOverQuicklyShowsNothing) {
    pointAt(first);
    controller->show(QStringLiteral("Hilfe"), std::nullopt, first);
    time->advance(100);
    pointer = QPointF(5, 5);
    time->advance(200);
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
    time->advance(TooltipController::shortDelayMs);
    EXPECT_EQ(controller->model().text(), u"Zweite");

    // Within 0.6 s of hiding: short delay; later: the full rest again.
    controller->hide();
    time->advance(500);
    pointAt(first);
    controller->show(QStringLiteral("Erste"), std::nullopt, first);
    time->advance(TooltipController::shortDelayMs);
    EXPECT_EQ(controller->state(), TooltipController::State::shown);

    controller->hide();
    time->advance(700);
    controller->show(QStringLiteral("Erste"), std::nullopt, first);
    time->advance(TooltipController::shortDelayMs);
    EXPECT_EQ(controller->state(), TooltipController::State::pending);
    time->advance(TooltipController::restDelayMs - TooltipController::shortDelayMs);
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
    time->advance(TooltipController::restDelayMs);
    EXPECT_EQ(controller->state(), TooltipController::State::shown);
    controller->hide(second);
    EXPECT_TRUE(controller->model().visible());
    controller->hide(first);
    EXPECT_FALSE(controller->model().visible());

    // A showing whose anchor has lost its place as owner does nothing.
    time->advance(1000);
    controller->show(QStringLiteral("Erste"), std::nullopt, first);
    pointAt(second);
    time->advance(100);
    controller->show(QStringLiteral("Zweite"), std::nullopt, second);
    time->advance(TooltipController::restDelayMs);
    EXPECT_EQ(controller->model().text(), u"Zweite");
}

TEST_F(TooltipControllerTest, AnchorThatGoesAwayHidesItsTooltip) {
    showOn(first);
    delete first;
    first = nullptr;
    time->advance(TooltipController::watcherIntervalMs);
    EXPECT_FALSE(controller->model().visible());

    // An anchor outside any window shows nothing.
    auto* loose = new QQuickItem;
    controller->show(QStringLiteral("Lose"), std::nullopt, loose);
    time->advance(1000);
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
        time->advance(1000);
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
    time->advance(TooltipController::restDelayMs);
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
    time->advance(100);
    pointer = host->mapToGlobal(QPoint(230, 112));
    controller->show(QStringLiteral("Andere"), std::nullopt, other);
    time->advance(TooltipController::shortDelayMs);
    time->advance(TooltipController::orderOutMs);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(controller->panel(), panel);

    controller->hide();
    time->advance(TooltipController::orderOutMs);
    EXPECT_FALSE(panel->isVisible());
}

TEST(TooltipModifier, HoverAsksTheWindowsControllerAndLeavingTheWindowHides) {
    InterfaceEvents events;
    QQmlEngine engine;
    MarovelleApp::prepareEngine(engine);
    // Goes before the engine: its bubble is a view of that engine.
    TooltipController controller(&events);
    engine.rootContext()->setContextProperty(QStringLiteral("tooltipController"), &controller);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Marovelle.App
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
    UIState ui(&events);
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
        time->advance(1000);
        showOn(first);
        c.begin();
        EXPECT_FALSE(controller->model().visible()) << c.name;
        EXPECT_EQ(controller->state(), TooltipController::State::fading) << c.name;
    }

    // Closing a sheet, or a partner's mirrored interface opening one, leaves the bubble alone.
    time->advance(1000);
    showOn(first);
    ui.setPlaylistPrompt(std::nullopt);
    UIState mirror;
    mirror.setFolderPrompt(FolderPrompt::creating(std::nullopt));
    EXPECT_EQ(controller->state(), TooltipController::State::shown);
}
