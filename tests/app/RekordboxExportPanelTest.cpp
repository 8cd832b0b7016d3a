// "Für rekordbox exportieren …": the save panel hands its file to the library's writer and
// the toast tells how it went.
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "app/RekordboxExportPanel.h"
#include "app/UIState.h"

using namespace marovelle;

TEST(RekordboxExportPanel, TheSavePanelsFileGoesToTheWriterAndTheToastTellsTheOutcome) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    // Until the library can write a rekordbox collection, the item waits for it.
    EXPECT_FALSE(app.rekordboxExport().available());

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
