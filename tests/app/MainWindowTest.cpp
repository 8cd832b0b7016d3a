#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"

using namespace marovelle;

TEST(MainWindow, OpensWithTitleAndDefaultSizeAndClosingItQuits) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), u"Marovelle");
    EXPECT_EQ(window->width(), 1120);
    EXPECT_EQ(window->height(), 760);
    EXPECT_TRUE(window->isVisible());

    QSignalSpy lastClosed(qGuiApp, &QGuiApplication::lastWindowClosed);
    window->close();
    EXPECT_EQ(lastClosed.count(), 1);
}
