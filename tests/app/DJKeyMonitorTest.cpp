#include "app/DJKeyMonitor.h"

#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "app/UIState.h"
#include "audio/deck/DJDeck.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/MixControls.h"
#include "audio/engine/companions/DJKeymap.h"
#include "library/settings/StoredValue.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using Kind = DJKeyboardAction::Kind;

class DJKeyMonitorTest : public ::testing::Test {
protected:
    DJKeyMonitorTest() {
        performer.surface = [this](const DJKeyboardAction& action) { surface.push_back(action.kind); };
        ui.setDjMode(true);
    }
    ~DJKeyMonitorTest() override { stored::userDefaults().clear(); }

    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
               bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
        return monitor.keyPress(event);
    }
    void release(int key, bool repeat = false) {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        monitor.keyRelease(event);
    }

    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat};
    BackgroundWork work;
    ManualClock clock;
    DJSettings settings;
    DJEngine engine{work, clock, [this] {
                        DJEngine::Options o;
                        o.offline = true;
                        o.settings = &settings;
                        return o;
                    }()};
    UIState ui{clock};
    DJKeymap keymap{defaults};
    DJKeyboardPerformer performer{engine, settings};
    DJKeyMonitor monitor{ui, keymap, performer};
    std::vector<Kind> surface;
};

TEST_F(DJKeyMonitorTest, BoundKeysActOnTheEngineOnlyInDJMode) {
    ui.setDjMode(false);
    EXPECT_FALSE(press(Qt::Key_D, Qt::NoModifier, "d"));
    EXPECT_EQ(performer.selected(), Side::a);

    ui.setDjMode(true);
    EXPECT_TRUE(press(Qt::Key_D, Qt::NoModifier, "d"));
    EXPECT_EQ(performer.selected(), Side::b);

    // Headphone cue on the keyboard deck, crossfader steps, quantize.
    EXPECT_TRUE(press(Qt::Key_H, Qt::NoModifier, "h"));
    EXPECT_TRUE(engine.deckB()->state().headphoneCue());
    EXPECT_FALSE(engine.deckA()->state().headphoneCue());
    EXPECT_TRUE(press(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_TRUE(press(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_NEAR(engine.mix()->crossfader(), 0.2, 1e-9);
    const bool quantize = settings.quantize();
    EXPECT_TRUE(press(Qt::Key_V, Qt::NoModifier, "v"));
    EXPECT_EQ(settings.quantize(), !quantize);

    // Ctrl stands for the command flag; the surface's keys go to the surface.
    EXPECT_TRUE(press(Qt::Key_F, Qt::ControlModifier, "\x06"));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(surface, (std::vector<Kind>{Kind::search, Kind::exit}));

    // Unbound chords pass on to the window.
    EXPECT_FALSE(press(Qt::Key_G, Qt::ControlModifier, "\x07"));
    EXPECT_FALSE(press(Qt::Key_F5));
}

TEST_F(DJKeyMonitorTest, HeldKeysEndTheirActionOnReleaseAndRepeatsDoNothing) {
    const DJDeck& deck = *engine.deckA();
    EXPECT_TRUE(press(Qt::Key_Y, Qt::NoModifier, "y"));
    EXPECT_TRUE(deck.state().fxActive());
    EXPECT_TRUE(press(Qt::Key_Y, Qt::NoModifier, "y", true));  // repeat: still on
    EXPECT_TRUE(deck.state().fxActive());
    release(Qt::Key_Y, true);  // the window system's repeat release
    EXPECT_TRUE(deck.state().fxActive());
    release(Qt::Key_Y);
    EXPECT_FALSE(deck.state().fxActive());

    // Latched: each press toggles, the release does nothing.
    EXPECT_TRUE(press(Qt::Key_Y, Qt::ShiftModifier, "Y"));
    release(Qt::Key_Y);
    EXPECT_TRUE(deck.state().fxActive());
    EXPECT_TRUE(press(Qt::Key_Y, Qt::ShiftModifier, "Y"));
    EXPECT_FALSE(deck.state().fxActive());
}

TEST_F(DJKeyMonitorTest, QtModifiersMapToTheMapsFlags) {
    EXPECT_EQ(DJKeyMonitor::modifiers(Qt::ShiftModifier | Qt::AltModifier),
              DJKeyboardBinding::shift | DJKeyboardBinding::option);
    EXPECT_EQ(DJKeyMonitor::modifiers(Qt::ControlModifier | Qt::MetaModifier),
              DJKeyboardBinding::command | DJKeyboardBinding::control);
}

}  // namespace
}  // namespace marovelle
