// Adding one's own music as a person does it: the library menu, the file or folder panel,
// and the tracks in the library's queue.
#include <QDir>
#include <QFile>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "app/MusicImport.h"
#include "app/UIState.h"
#include "library/store/LibraryManager.h"
#include "platform/audio/GeneratedAudio.h"
#include "WindowDriving.h"

using namespace marovelle;
using namespace marovelle::test;

namespace {

// A short WAV file under `path`.
void writeWav(const QString& path) {
    const QString tone = test::generateAudio(QStringLiteral("import-tone.wav"), QStringLiteral("0.3*sin(2*PI*440*t)"),
                                             22050, 0.5);
    ASSERT_TRUE(QFile::copy(tone, path)) << path.toStdString();
}

// The library's tracks from below `folder` (the test program's library holds others' too).
QStringList queuedPaths(const LibraryManager& manager, const QString& folder) {
    QStringList out;
    for (const Job& job : manager.jobs()) {
        if (job.url.startsWith(folder + u'/'))
            out << job.url;
    }
    out.sort();
    return out;
}

// Takes the test's tracks out again: the test program's library outlives each test, and
// imports left running would hold up the next application's quit.
void forget(LibraryManager& manager, const QString& folder) {
    std::vector<QUuid> ids;
    for (const Job& job : manager.jobs()) {
        if (job.url.startsWith(folder + u'/'))
            ids.push_back(job.id);
    }
    manager.removeFromLibrary(ids);
}

// In the open panel: the delegate of the entry called `name`, once the folder has been read.
QQuickItem* panelEntry(QQuickWindow* window, const QString& name) {
    QQuickItem* found = nullptr;
    QTest::qWaitFor([&] {
        found = findItem(window->contentItem(), [&](QQuickItem* item) {
            QQuickItem* list = item->parentItem() ? item->parentItem()->parentItem() : nullptr;
            return list && list->objectName().endsWith(QStringLiteral("DialogListView")) && item->isVisible() &&
                   item->property("fileName").toString() == name;
        });
        return found != nullptr;
    });
    return found;
}

}  // namespace

TEST(MusicImport, TheLibraryMenuOpensThePanelsAndTheirChoiceIsImported) {
    QTemporaryDir music;
    ASSERT_TRUE(music.isValid());
    const QString crate = music.filePath(QStringLiteral("Kiste"));
    ASSERT_TRUE(QDir().mkpath(crate));
    writeWav(music.filePath(QStringLiteral("Opener.wav")));
    writeWav(crate + QStringLiteral("/Peak.wav"));
    writeWav(crate + QStringLiteral("/Closer.wav"));
    QFile(crate + QStringLiteral("/liesmich.txt")).open(QIODevice::WriteOnly);

    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    QObject* files = window->findChild<QObject*>(QStringLiteral("musicFiles"));
    QObject* folder = window->findChild<QObject*>(QStringLiteral("musicFolder"));
    ASSERT_TRUE(files && folder);

    // A file: the panel speaks the library's words, opens where the music is, takes audio files.
    QSignalSpy asked(&app.musicImport(), &MusicImport::filesRequested);
    choose(window, QStringLiteral("Musik hinzufügen …"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->property("visible").toBool(); }));
    EXPECT_EQ(files->property("title").toString(), u"Eigene Titel in die Bibliothek übernehmen");
    EXPECT_EQ(files->property("acceptLabel").toString(), u"Übernehmen");
    EXPECT_TRUE(files->property("nameFilters").toStringList().first().contains(QStringLiteral("*.wav")));
    files->setProperty("currentFolder", QUrl::fromLocalFile(music.path()));
    click(window, panelEntry(window, QStringLiteral("Opener.wav")));
    click(window, findText(window, "QQuickAbstractButton", QStringLiteral("Übernehmen")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->property("visible").toBool(); }));
    EXPECT_EQ(queuedPaths(app.manager(), music.path()), QStringList{music.filePath(QStringLiteral("Opener.wav"))});
    EXPECT_EQ(app.ui().toastText(), u"„Opener“ kommt in die Bibliothek");

    // A folder: everything playable below it, the rest left out.
    // The panel opens where it was left; here that is the temporary folder.
    folder->setProperty("currentFolder", QUrl::fromLocalFile(music.path()));
    choose(window, QStringLiteral("Ordner hinzufügen …"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder->property("visible").toBool(); }));
    click(window, panelEntry(window, QStringLiteral("Kiste")));
    click(window, findText(window, "QQuickAbstractButton", QStringLiteral("Übernehmen")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !folder->property("visible").toBool(); }));
    EXPECT_EQ(queuedPaths(app.manager(), music.path()), (QStringList{crate + QStringLiteral("/Closer.wav"),
                                                       crate + QStringLiteral("/Peak.wav"),
                                                       music.filePath(QStringLiteral("Opener.wav"))}));
    EXPECT_EQ(app.ui().toastText(), u"2 Titel kommen in die Bibliothek");
    forget(app.manager(), music.path());
}

TEST(MusicImport, WhatIsTakenAndWhatTheToastSays) {
    QTemporaryDir music;
    writeWav(music.filePath(QStringLiteral("Eins.wav")));
    writeWav(music.filePath(QStringLiteral("Zwei.wav")));
    QFile(music.filePath(QStringLiteral("Cover.jpg"))).open(QIODevice::WriteOnly);
    const auto file = [&](const char* name) { return QUrl::fromLocalFile(music.filePath(QString::fromUtf8(name))); };

    MarovelleApp app;
    struct Case {
        const char* name;
        QList<QUrl> chosen;
        int queued;
        QString toast;  // empty: none shown
    };
    const Case cases[] = {
        {"a cancelled or empty choice", {}, 0, {}},
        {"no local file", {QUrl(QStringLiteral("https://example.com/track.mp3"))}, 0, {}},
        {"nothing playable", {file("Cover.jpg")}, 0, QStringLiteral("Keine Audiodateien dabei.")},
        {"two files", {file("Eins.wav"), file("Zwei.wav")}, 2, QStringLiteral("2 Titel kommen in die Bibliothek")},
        {"the same again", {file("Eins.wav")}, 0,
         QStringLiteral("Diese Dateien sind bereits in deiner Bibliothek oder Warteschlange.")},
    };
    for (const Case& c : cases) {
        app.ui().setToast(std::nullopt);
        EXPECT_EQ(app.musicImport().take(c.chosen), c.queued) << c.name;
        EXPECT_EQ(app.ui().toastText(), c.toast) << c.name;
    }
    forget(app.manager(), music.path());
}
