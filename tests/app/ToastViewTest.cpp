// The toast at the bottom of the main window: what it offers, and a click on it.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "app/MarovelleApp.h"
#include "app/ToastViewModel.h"
#include "app/UIState.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

TEST(ToastView, OffersTheToastsActionsAndTakesItAwayWhenOneIsChosen) {
    ManualClock clock;
    UIState ui(clock);
    std::vector<QUrl> revealed;
    ToastViewModel model(ui, [&](const std::vector<QUrl>& urls) { revealed = urls; });
    int undone = 0, opened = 0;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/musik/a.mp3"));
    struct Case {
        const char* name;
        bool undo, open, reveal;
        QStringList titles;
    };
    const Case cases[] = {
        {"plain", false, false, false, {}},
        {"undo", true, false, false, {"Rückgängig"}},
        {"all three", true, true, true, {"Rückgängig", "Öffnen", "Im Ordner zeigen"}},
        {"reveal", false, false, true, {"Im Ordner zeigen"}},
    };
    for (const Case& c : cases) {
        ui.showToast(QStringLiteral("checkmark"), QString::fromLatin1(c.name),
                     c.reveal ? std::optional<QUrl>(file) : std::nullopt,
                     c.undo ? std::function<void()>([&] { ++undone; }) : std::function<void()>(), std::nullopt,
                     c.open ? std::function<void()>([&] { ++opened; }) : std::function<void()>());
        EXPECT_TRUE(model.shown()) << c.name;
        EXPECT_EQ(model.text(), QString::fromLatin1(c.name));
        QStringList titles;
        for (const QVariant& a : model.actions())
            titles << a.toMap().value(QStringLiteral("title")).toString();
        EXPECT_EQ(titles, c.titles) << c.name;
    }
    model.choose(0);
    EXPECT_EQ(revealed, std::vector<QUrl>{file});
    EXPECT_FALSE(model.shown());
    model.choose(0);  // nothing left to choose
    EXPECT_EQ(undone + opened, 0);
}

TEST(ToastView, TheMainWindowShowsTheToastAndItsUndoButtonWorks) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    auto* bubble = window->findChild<QQuickItem*>(QStringLiteral("toast"));
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->isVisible());

    bool undone = false;
    app.ui().showToast(QStringLiteral("trash"), QStringLiteral("„Opener“ entfernt"), std::nullopt, [&] { undone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->opacity() == 1; }));
    auto* text = bubble->findChild<QQuickItem*>(QStringLiteral("toastText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), u"„Opener“ entfernt");
    QQuickItem* button = nullptr;
    std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        if (item->inherits("QQuickButton") && item->property("text").toString() == u"Rückgängig")
            button = item;
        for (QQuickItem* child : item->childItems())
            find(child);
    };
    find(bubble);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_TRUE(undone);
    EXPECT_FALSE(app.ui().toast());
}
