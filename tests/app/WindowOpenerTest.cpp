#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "app/CreditsModel.h"
#include "app/KeyboardShortcutsModel.h"
#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/engine/DJEngine.h"
#include "b2b/session/B2BSession.h"
#include "library/settings/AppSettings.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

QObject* contentModel(QQuickWindow* window) {
    return window ? window->property("contentModel").value<QObject*>() : nullptr;
}

}  // namespace

TEST(WindowOpener, EachWindowOpensOnceWithItsTitleAndSize) {
    MarovelleApp app;
    WindowOpener& windows = app.windows();
    struct Case {
        const char* id;
        const char* title;
        QSize size;
    };
    const Case cases[] = {
        {"b2b", "B2B · Zusammen auflegen", {760, 720}},
        {"product-feedback", "Feedback geben", {640, 660}},
        {"credits", "Credits und Lizenzen", {780, 600}},
        {"keyboard-shortcuts", "Tastaturbefehle · Marovelle", {650, 760}},
        {"community", "Musikwissen · Marovelle", {760, 720}},
        {"favorite-transitions", "Lieblingsübergänge · Marovelle", {640, 620}},
    };
    ASSERT_EQ(windows.scenes().size(), std::size(cases));
    for (const Case& c : cases) {
        const QString id = QString::fromUtf8(c.id);
        ASSERT_TRUE(windows.open(id)) << c.id;
        QQuickWindow* window = windows.window(id);
        ASSERT_NE(window, nullptr) << c.id;
        EXPECT_EQ(window->title(), QString::fromUtf8(c.title)) << c.id;
        EXPECT_EQ(window->size(), c.size) << c.id;
        EXPECT_TRUE(window->isVisible()) << c.id;
        // The content's minimum holds the window, and the default size respects it.
        auto* content = window->property("content").value<QQuickItem*>();
        ASSERT_NE(content, nullptr) << c.id;
        const QSize minimum = content->property("minimumSize").toSizeF().toSize();
        EXPECT_EQ(window->minimumSize(), minimum) << c.id;
        EXPECT_TRUE(minimum.width() <= c.size.width() && minimum.height() <= c.size.height()) << c.id;
        // Dates and numbers in the interface locale.
        EXPECT_EQ(window->property("locale").value<QLocale>().name(), u"de_DE") << c.id;
    }

    // Asking again brings the one window back instead of making a second.
    QQuickWindow* community = windows.window(QStringLiteral("community"));
    ASSERT_TRUE(windows.open(QStringLiteral("community")));
    EXPECT_EQ(windows.window(QStringLiteral("community")), community);
    EXPECT_FALSE(windows.open(QStringLiteral("settings")));
}

TEST(WindowOpener, AClosedWindowComesBackWhereItWasWithFreshContent) {
    MarovelleApp app;
    WindowOpener& windows = app.windows();
    ASSERT_TRUE(windows.open(QStringLiteral("credits")));
    QPointer<QQuickWindow> first = windows.window(QStringLiteral("credits"));
    first->resize(700, 500);
    first->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(windows.window(QStringLiteral("credits")), nullptr);

    ASSERT_TRUE(windows.open(QStringLiteral("credits")));
    EXPECT_EQ(windows.window(QStringLiteral("credits"))->size(), QSize(700, 500));
}

TEST(WindowOpener, MenusOpenTheWindowsThatShowTheirViews) {
    MarovelleApp app;
    // The window of each menu item, and whether its view is there yet.
    const struct {
        MenuGroup menu;
        const char* id;
        bool hasContent;
    } cases[] = {
        {app.menu().creditsCommands(), "credits", true},
        {app.menu().helpCommands(), "keyboard-shortcuts", true},
        {app.menu().backToBackMenu(), "b2b", false},
        {app.menu().communityCommands(), "community", false},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        ASSERT_FALSE(c.menu.items.empty());
        EXPECT_EQ(app.windows().hasContent(id), c.hasContent) << c.id;
        EXPECT_EQ(c.menu.items.front().trigger(), c.hasContent) << c.id;
        EXPECT_EQ(app.windows().window(id) != nullptr, c.hasContent) << c.id;
        if (c.hasContent)
            EXPECT_TRUE(app.windows().window(id)->isVisible()) << c.id;
    }
}

TEST(WindowOpener, ColourSchemeFollowsTheAppearanceWhereTheWindowAsks) {
    MarovelleApp app;
    WindowOpener& windows = app.windows();
    const QStringList followers{"b2b", "keyboard-shortcuts", "community", "favorite-transitions"};
    for (const auto& [appearance, scheme] : {std::pair{Appearance::system, ""}, std::pair{Appearance::light, "light"},
                                             std::pair{Appearance::dark, "dark"}}) {
        app.settings().setAppearance(appearance);
        for (const QString& id : followers)
            EXPECT_EQ(windows.colorScheme(id), QString::fromLatin1(scheme)) << id.toStdString();
        EXPECT_EQ(windows.colorScheme(QStringLiteral("product-feedback")), u"dark");
        EXPECT_EQ(windows.colorScheme(QStringLiteral("credits")), QString());
    }

    // Read when the content is built.
    app.settings().setAppearance(Appearance::light);
    ASSERT_TRUE(windows.open(QStringLiteral("community")));
    EXPECT_EQ(windows.window(QStringLiteral("community"))->property("colorScheme").toString(), u"light");
}

TEST(WindowOpener, CreditsListTheNoticesOrOpenWithoutThem) {
    {
        MarovelleApp app;
        ASSERT_TRUE(app.windows().open(QStringLiteral("credits")));
        auto* model = qobject_cast<CreditsModel*>(contentModel(app.windows().window(QStringLiteral("credits"))));
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(model->hasCatalog());
        EXPECT_FALSE(model->notices().isEmpty());
        EXPECT_EQ(model->notices().front().toMap().value(QStringLiteral("name")).toString(), u"Qt 6");
    }

    const QDir root(test::tempRoot());
    root.mkpath(QStringLiteral("legal-broken"));
    QFile broken(root.filePath(QStringLiteral("legal-broken/ThirdPartyNotices.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(R"({"notices": [{"name": "Qt"}]})");  // no licence
    broken.close();
    for (const QString& folder : {root.filePath(QStringLiteral("legal-missing")), root.filePath(QStringLiteral("legal-broken"))}) {
        MarovelleApp app;
        app.windows().setNoticeFolders({folder});
        ASSERT_TRUE(app.windows().open(QStringLiteral("credits"))) << folder.toStdString();
        auto* model = qobject_cast<CreditsModel*>(contentModel(app.windows().window(QStringLiteral("credits"))));
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->hasCatalog());
        EXPECT_EQ(model->emptyText(), u"Die Lizenzhinweise sind nicht verfügbar.");
    }
}

TEST(WindowOpener, KeyboardShortcutsAreTheMenuBarsOwn) {
    MarovelleApp app;
    ASSERT_TRUE(app.windows().open(QStringLiteral("keyboard-shortcuts")));
    auto* model = qobject_cast<KeyboardShortcutsModel*>(contentModel(app.windows().window(QStringLiteral("keyboard-shortcuts"))));
    ASSERT_NE(model, nullptr);
    QStringList menus;
    QStringList lines;
    for (const QVariant& s : model->sections()) {
        const QVariantMap section = s.toMap();
        menus << section.value(QStringLiteral("title")).toString();
        for (const QVariant& e : section.value(QStringLiteral("entries")).toList())
            lines << e.toMap().value(QStringLiteral("title")).toString() + u'=' + e.toMap().value(QStringLiteral("keys")).toString();
    }
    // The B2B menu has no key equivalents; rating keys inside the submenu count.
    EXPECT_FALSE(menus.contains(QStringLiteral("B2B")));
    EXPECT_TRUE(menus.contains(QStringLiteral("Wiedergabe")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Neue Playlist=Ctrl+N"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Bewertung zurücknehmen=Ctrl+Alt+0")));
}

TEST(WindowOpener, ShowingTheBackToBackWindowConnectsTheSessionWeakly) {
    {
        // Before the main window's start-up has run.
        MarovelleApp app;
        B2BSession& session = app.b2b();
        const auto clear = [&session] {
            session.host = nullptr;
            session.manager = nullptr;
            session.localUI = nullptr;
        };
        EXPECT_EQ(app.djEngine().b2bSession, nullptr);
        ASSERT_TRUE(app.windows().open(QStringLiteral("b2b")));
        EXPECT_EQ(session.host, &app.djEngine());
        EXPECT_EQ(session.manager, &app.manager());
        EXPECT_EQ(session.localUI, &app.ui());
        EXPECT_EQ(app.djEngine().b2bSession, &session);

        // Brought forward again, it assigns the same objects again.
        clear();
        ASSERT_TRUE(app.windows().open(QStringLiteral("b2b")));
        EXPECT_EQ(session.host, &app.djEngine());
        EXPECT_EQ(session.localUI, &app.ui());

        // Other windows leave the session alone.
        clear();
        ASSERT_TRUE(app.windows().open(QStringLiteral("community")));
        EXPECT_EQ(session.host, nullptr);
        ASSERT_TRUE(app.windows().open(QStringLiteral("b2b")));
    }
    // The session keeps none of them alive.
    B2BSession session;
    {
        QQmlEngine views;
        BackgroundWork work;
        ManualClock clock;
        UIState ui(clock);
        DJEngine::Options offline;
        offline.offline = true;
        DJEngine engine(work, clock, offline);
        WindowOpener opener(views, WindowOpener::Environment{nullptr, &ui, nullptr, nullptr, nullptr, &engine, &session});
        opener.connectBackToBack();
        EXPECT_EQ(session.host, &engine);
        EXPECT_EQ(session.localUI, &ui);
    }
    EXPECT_EQ(session.host, nullptr);
    EXPECT_EQ(session.localUI, nullptr);
}
