#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/MainWindowDrop.h"
#include "app/MusicImport.h"
#include "app/UIState.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

// Every kind of dropped item and where it goes: a share link opens the shared playlist, an
// exchange file its import, other links and texts the add-ins' link import (which, with no
// add-in, only leaves the store's message), a local file the library.
TEST(MainWindowDrop, EveryKindOfDroppedItemGoesItsWay) {
    const QString id = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    const QString noAddIn =
        QStringLiteral("Nicht alle Links passen zu genau einem aktiven Add-in. Prüfe die Adressen oder deine Add-ins.");
    enum Outcome { shared, exchange, linkImport };
    const struct {
        const char* what;
        std::optional<QUrl> url;
        QString text;
        Outcome outcome;
    } cases[] = {
        {"app link", QUrl("marovelle://playlist/" + id), {}, shared},
        {"web share link", QUrl("https://www.marovelle.app/playlist/" + id), {}, shared},
        {"share link with a port", QUrl("https://marovelle.app:8443/playlist/" + id), {}, linkImport},
        {"share link with a user", QUrl("https://someone@marovelle.app/playlist/" + id), {}, linkImport},
        {"other site", QUrl(QStringLiteral("https://example.com/track/1")), {}, linkImport},
        {"exchange file", QUrl::fromLocalFile(QStringLiteral("/tmp/Set.MarovellePlaylist")), {}, exchange},
        {"text share link", std::nullopt, "  marovelle.app/playlist/" + id + "\n", shared},
        {"text app link with a user", std::nullopt, "marovelle://me@playlist/" + id, linkImport},
        {"text without a UUID", std::nullopt, QStringLiteral("https://marovelle.app/playlist/neu"), linkImport},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ManualClock clock;
        AppSettings settings;
        BackgroundWork work;
        LibraryManager::Options options;
        options.libraryPath = dir.filePath(QStringLiteral("library.json"));
        options.automaticallyStart = false;
        LibraryManager manager(settings, work, options);
        UIState ui{clock};
        MusicImport music(manager, ui);
        MainWindowDrop drops(ui, manager, music);
        if (c.url)
            drops.openDroppedURL(*c.url);
        else
            drops.openDroppedText(c.text);
        const auto& sheet = ui.playlistSheet();
        switch (c.outcome) {
        case shared:
            ASSERT_TRUE(sheet) << c.what;
            EXPECT_EQ(sheet->kind, PlaylistSheet::openShared) << c.what;
            EXPECT_EQ(sheet->id, QUuid::fromString(id)) << c.what;
            break;
        case exchange:
            ASSERT_TRUE(sheet) << c.what;
            EXPECT_EQ(sheet->kind, PlaylistSheet::importFile) << c.what;
            break;
        case linkImport:
            EXPECT_FALSE(sheet) << c.what;
            EXPECT_EQ(manager.lastMessage(), noAddIn) << c.what;
            EXPECT_TRUE(manager.jobs().empty()) << c.what;
            break;
        }
        work.shutdown();
    }
}
