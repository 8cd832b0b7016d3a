// "Für rekordbox exportieren …": the save panel hands its file to the library's writer and
// the toast tells how it went.
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "app/RekordboxExportPanel.h"
#include "app/UIState.h"
#include "library/store/LibraryManager.h"

using namespace marovelle;

TEST(RekordboxExportPanel, TheSavePanelsFileGoesToTheWriterAndTheToastTellsTheOutcome) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    EXPECT_TRUE(app.rekordboxExport().available());

    QStringList written;
    std::expected<void, QString> outcome;
    RekordboxExportPanel panel(app.ui(), [&](const QString& file, auto done) {
        written << file;
        done(outcome);
    });
    window->setProperty("rekordboxExport", QVariant::fromValue<QObject*>(&panel));
    QObject* dialog = window->findChild<QObject*>(QStringLiteral("rekordboxFile"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(panel.proposedFile().fileName(), u"Marovelle.xml");

    const QString proposed = panel.proposedFile().toLocalFile();
    const struct {
        std::expected<void, QString> outcome;
        const char* toast;
    } cases[] = {
        {{}, "Für rekordbox gesichert: Marovelle.xml"},
        {std::unexpected(QStringLiteral("Kein Platz mehr auf dem Laufwerk.")),
         "Sichern fehlgeschlagen: Kein Platz mehr auf dem Laufwerk."},
    };
    for (const auto& c : cases) {
        outcome = c.outcome;
        panel.choose();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }));
        EXPECT_EQ(dialog->property("selectedFile").toUrl(), panel.proposedFile());
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
        EXPECT_EQ(app.ui().toastText(), QString::fromUtf8(c.toast));
    }
    EXPECT_EQ(written, (QStringList{proposed, proposed}));

    // A cancelled panel writes nothing.
    panel.choose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }));
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "reject"));
    EXPECT_EQ(written.size(), 2);
}

TEST(RekordboxExportPanel, TheAppWritesTheLibrarysCollectionWithPreparationAndSmartPlaylists) {
    MarovelleApp app;
    QTemporaryDir dir;
    LibraryManager& library = app.manager();

    Job done = Job::make(dir.filePath(QStringLiteral("eins.flac")), QStringLiteral("Eins"));
    done.state = Job::State::done;
    done.outputPath = done.url;
    DJMemory memory;
    memory.cuePoint = 1.5;
    done.dj = memory;
    Job queued = Job::make(dir.filePath(QStringLiteral("zwei.flac")), QStringLiteral("Zwei"));
    queued.state = Job::State::cancelled;
    library.setJobs({done, queued});
    const QUuid sets = library.createFolder(QStringLiteral("Sets"));
    library.createPlaylist(QStringLiteral("Warm-up"), {done.id, queued.id}, sets);
    SmartPlaylist smart;
    smart.id = QUuid::createUuid();
    smart.name = QStringLiteral("Alles mit Eins");
    smart.query = QStringLiteral("Eins");
    library.setSmartPlaylists({smart});

    const QString file = dir.filePath(QStringLiteral("Marovelle.xml"));
    app.rekordboxExport().save(QUrl::fromLocalFile(file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.ui().toastText().isEmpty(); }));
    EXPECT_EQ(app.ui().toastText(), u"Für rekordbox gesichert: Marovelle.xml");

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(written.readAll());
    for (const char* part : {"Name=\"Marovelle\" Version=\"2.30.0\"", "<COLLECTION Entries=\"1\">", "Name=\"Eins\"",
                             "<POSITION_MARK", "Name=\"Sets\" Count=\"1\"", "Name=\"Warm-up\" Type=\"1\" KeyType=\"0\" Entries=\"1\"",
                             "Name=\"Smart Playlists\" Count=\"1\"",
                             "Name=\"Alles mit Eins\" Type=\"1\" KeyType=\"0\" Entries=\"1\""})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(part))) << part << "\n" << xml.toStdString();
    EXPECT_FALSE(xml.contains(u"Zwei"));
}
