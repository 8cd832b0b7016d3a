#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "KitFixture.h"
#include "support/TestSupport.h"
#include "ui/kit/brand/IntroOverlayModel.h"
#include "ui/kit/brand/WordmarkGlowView.h"
#include "ui/kit/chrome/ViewModeSwitchModel.h"
#include "ui/kit/chrome/WindowChrome.h"
#include "ui/kit/chrome/WindowCloseGuard.h"
#include "ui/kit/chrome/WindowConfigurator.h"
#include "ui/kit/chrome/WindowGrip.h"

using namespace marovelle;

namespace {

// A stand-in UI state: the interface level and its one setter.
class FakeUI : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool proMode READ proMode NOTIFY proModeChanged)
public:
    bool proMode() const { return m_pro; }
    Q_INVOKABLE void setProMode(bool wanted) {
        ++calls;
        if (wanted == m_pro)
            return;
        m_pro = wanted;
        emit proModeChanged();
    }
    int calls = 0;
signals:
    void proModeChanged();

private:
    bool m_pro = false;
};

}  // namespace

TEST(WindowChrome, TopInsetIsTakenOnlyForRealChanges) {
    WindowChrome chrome;
    QSignalSpy changed(&chrome, &WindowChrome::topInsetChanged);
    EXPECT_TRUE(chrome.offerTopInset(28));
    for (double ignored : {28.0, 28.4, 0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(chrome.offerTopInset(ignored)) << ignored;
    chrome.setResizing(true);
    EXPECT_FALSE(chrome.offerTopInset(80));
    chrome.setResizing(false);
    EXPECT_TRUE(chrome.offerTopInset(28.6));
    EXPECT_EQ(changed.count(), 2);
}

TEST(WindowChrome, FramesGrowOnceAndStayOnTheScreen) {
    const QRect visible(0, 25, 1440, 875);
    // A first window of 1000 × 700 grows to 1120 × 760, its top edge and centre kept.
    EXPECT_EQ(WindowChrome::enlargedFrame(QRect(200, 100, 1000, 700), visible), QRect(140, 100, 1120, 760));
    EXPECT_EQ(WindowChrome::enlargedFrame(QRect(50, 100, 1300, 800), visible), std::nullopt);
    // Larger than the screen allows: as large as the visible area.
    EXPECT_EQ(WindowChrome::enlargedFrame(QRect(0, 25, 600, 400), QRect(0, 25, 1000, 700)), QRect(0, 25, 1000, 700));

    EXPECT_EQ(WindowChrome::clampedFrame(QRect(100, 100, 800, 600), visible), std::nullopt);
    EXPECT_EQ(WindowChrome::clampedFrame(QRect(1000, 100, 800, 600), visible), QRect(640, 100, 800, 600));
    EXPECT_EQ(WindowChrome::clampedFrame(QRect(-1, 25, 800, 600), visible), std::nullopt);  // within a point
    EXPECT_EQ(WindowChrome::clampedFrame(QRect(0, 0, 2000, 1000), visible), QRect(0, 25, 1440, 875));
    EXPECT_EQ(WindowChrome::screenShowing(QRect(0, 0, 10, 10), {}), nullptr);

    // The enlargement happens once per user: the flag is set even when nothing grew.
    QQuickWindow window;
    window.resize(300, 200);
    window.show();
    QSettings defaults(QDir(test::tempRoot()).filePath(QStringLiteral("chrome.ini")), QSettings::IniFormat);
    WindowChrome chrome;
    chrome.configureOnce(&window, defaults);
    EXPECT_TRUE(defaults.value(QLatin1String(WindowChrome::enlargedKey)).toBool());
    EXPECT_TRUE(chrome.isConfigured(&window));
    EXPECT_GE(window.width(), std::min(1120, window.screen()->availableGeometry().width() - 10));
}

TEST(WindowConfigurator, VeilsAtOnceFadesOutAndComesBackLater) {
    test::KitFixture kit;
    auto window = kit.show(R"(
        import Marovelle.Kit
        import QtQuick
        Item {
            property alias configurator: configurator
            Rectangle { id: band; width: 100; height: 20; objectName: "band" }
            WindowConfigurator { id: configurator; chrome: band; veilChrome: true }
        })", QSize(400, 300));
    auto* band = window->findChild<QQuickItem*>(QStringLiteral("band"));
    auto* configurator = window->findChild<WindowConfigurator*>();
    ASSERT_NE(configurator, nullptr);
    EXPECT_EQ(band->opacity(), 0);  // arrived veiled: hidden at once
    configurator->setVeilChrome(false);
    EXPECT_EQ(band->opacity(), 0);  // the fade in waits 0.3 s
    kit.clock.advance(WindowConfigurator::unveilDelayMs);
    EXPECT_TRUE(QTest::qWaitFor([band] { return band->opacity() == 1; }));
    // Veiled again during the wait: the pending fade in is dropped.
    configurator->setVeilChrome(true);
    configurator->setVeilChrome(false);
    configurator->setVeilChrome(true);
    kit.clock.advance(1000);
    EXPECT_TRUE(QTest::qWaitFor([band] { return band->opacity() == 0; }));
}

TEST(WindowCloseGuard, AskedFirstAndTheWindowsOwnHandlersStillCount) {
    test::KitFixture kit;
    std::unique_ptr<QObject> root = kit.create(R"(
        import Marovelle.Kit
        import QtQuick
        Window {
            property bool allow: true
            property int asked: 0
            width: 200; height: 100; visible: true
            onClosing: (close) => { asked++; close.accepted = allow }
            WindowCloseGuard { objectName: "guard" }
        })");
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* guard = window->findChild<WindowCloseGuard*>(QStringLiteral("guard"));
    ASSERT_NE(guard, nullptr);

    guard->shouldClose = [] { return false; };
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->property("asked").toInt(), 0);  // refused before the window's own handler

    guard->shouldClose = [] { return true; };
    window->setProperty("allow", false);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->property("asked").toInt(), 1);

    // Moved out and back many times, it still stands in front once.
    for (int i = 0; i < 5; ++i) {
        guard->setParentItem(nullptr);
        guard->setParentItem(window->contentItem());
    }
    window->setProperty("allow", true);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->property("asked").toInt(), 2);
}

TEST(WindowGrip, ControlsTakeTheirClicksAndADoubleClickTogglesFullScreen) {
    test::KitFixture kit;
    auto window = kit.show(R"(
        import Marovelle.Kit
        import QtQuick
        Item {
            Item {
                id: bar
                x: 20; y: 20; width: 300; height: 40
                Rectangle { id: control; x: 0; y: 0; width: 50; height: 40; objectName: "control" }
                WindowGripBackground { objectName: "grip"; insetTop: 8; insetLeading: 10; insetTrailing: 10; occupied: [control] }
            }
        })", QSize(400, 300));
    auto* grip = window->findChild<WindowGrip*>(QStringLiteral("grip"));
    ASSERT_NE(grip, nullptr);
    // The grip reaches 8 above and 10 past each side; the control at (0, 0) lies at (10, 8) in it.
    EXPECT_EQ(grip->width(), 320);
    EXPECT_EQ(grip->height(), 48);
    EXPECT_FALSE(grip->contains(QPointF(15, 12)));
    EXPECT_TRUE(grip->contains(QPointF(100, 12)));
    EXPECT_TRUE(grip->contains(QPointF(2, 2)));
    EXPECT_EQ(grip->toolTip(), u"Doppelklick: Vollbild an oder aus · Ziehen verschiebt das Fenster");
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(grip->fullScreenToggles(), 1);
}

TEST(IntroOverlay, HoldsLeavesOnceAndIsGoneOnce) {
    struct Hold {
        bool full, reduced;
        int ms;
    };
    for (const Hold& h : {Hold{true, false, 4980}, Hold{false, false, 2580}, Hold{true, true, 4400}, Hold{false, true, 2000}})
        EXPECT_EQ(IntroOverlayModel::holdMs(h.full, h.reduced), h.ms);

    ManualClock clock;
    IntroOverlayModel intro;
    intro.setFull(true);
    QSignalSpy leaving(&intro, &IntroOverlayModel::leavingChanged);
    QSignalSpy finished(&intro, &IntroOverlayModel::finishedChanged);
    intro.start(clock);
    clock.advance(4979);
    EXPECT_EQ(intro.phase(), IntroOverlayModel::Splash);
    clock.advance(1);
    EXPECT_EQ(intro.phase(), IntroOverlayModel::Revealing);
    intro.leave();  // a click after the hold changes nothing
    intro.finish();
    intro.finish();
    EXPECT_EQ(leaving.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(intro.phase(), IntroOverlayModel::Ready);

    // Skipped early: the end of the hold afterwards finds it leaving already.
    IntroOverlayModel skipped;
    QSignalSpy skippedLeaving(&skipped, &IntroOverlayModel::leavingChanged);
    skipped.start(clock);
    skipped.leave();
    clock.advance(10000);
    EXPECT_EQ(skippedLeaving.count(), 1);
    // Gone before its hold ends: the cancelled wait calls nothing.
    {
        IntroOverlayModel gone;
        gone.start(clock);
    }
    clock.advance(10000);
}

TEST(IntroOverlay, EscapeSkipsItThroughTheWindow) {
    test::KitFixture kit;
    auto window = kit.show(R"(
        import Marovelle.Kit
        import QtQuick
        IntroOverlay { objectName: "intro"; full: false }
        )", QSize(400, 300));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* intro = window->findChild<QQuickItem*>(QStringLiteral("intro"));
    ASSERT_NE(intro, nullptr);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Without a stage there is no exit to play: gone at once.
    EXPECT_EQ(intro->property("phase").toInt(), int(IntroOverlayModel::Ready));
}

TEST(ViewModeSwitch, FollowsTheStateAndChoosesThroughIt) {
    ViewModeSwitchModel model;
    EXPECT_TRUE(model.pro());  // no UI state yet: the full interface
    FakeUI ui;
    model.setUi(&ui);
    EXPECT_FALSE(model.pro());  // then the state's value
    model.choose(true);
    EXPECT_TRUE(model.pro());
    EXPECT_EQ(ui.calls, 1);
    model.choose(true);  // the selected segment again: the state ignores it
    EXPECT_EQ(ui.calls, 2);
    EXPECT_TRUE(model.pro());
    ui.setProMode(false);  // the menu command: every switch follows
    EXPECT_FALSE(model.pro());
    EXPECT_EQ(model.helpLabel(), u"Einfache Ansicht für den Moment, Profi-Ansicht mit allen Reglern");
    EXPECT_EQ(model.helpShortcut(), u"⇧⌘E");
}

TEST(WordmarkGlow, TheFlowStopsOnlyWhenTheGlowStaysDimmed) {
    test::KitFixture kit;
    auto window = kit.show(R"(
        import Marovelle.Kit
        import QtQuick
        WordmarkGlowView { objectName: "glow" }
        )", QSize(138, 22));
    auto* glow = window->findChild<WordmarkGlowView*>(QStringLiteral("glow"));
    ASSERT_NE(glow, nullptr);
    glow->setLit(true);
    glow->setLit(false);
    kit.clock.advance(WordmarkGlowView::flowStopMs - 50);
    EXPECT_TRUE(glow->flowing());
    glow->setLit(true);  // back in time: the flow goes on
    kit.clock.advance(1000);
    EXPECT_TRUE(glow->flowing());
    glow->setLit(false);
    kit.clock.advance(WordmarkGlowView::flowStopMs);
    EXPECT_FALSE(glow->flowing());
}

#include "ChromeTest.moc"
