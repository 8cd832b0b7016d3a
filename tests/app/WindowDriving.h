#pragma once

// Driving the main window as a person does: finding its controls, clicking, choosing from
// the menu bar.
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <source_location>

namespace marovelle::test {

inline QQuickItem* findItem(QQuickItem* root, const std::function<bool(QQuickItem*)>& match) {
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, match))
            return found;
    }
    return nullptr;
}

// The visible control of that kind (a C++ base class) showing `text`.
inline QQuickItem* findText(QQuickWindow* window, const char* kind, const QString& text) {
    return findItem(window->contentItem(), [&](QQuickItem* item) {
        return item->isVisible() && item->inherits(kind) && item->property("text").toString() == text;
    });
}

// Skips the launch intro (Escape, as a person may) and waits until it has gone: until then
// it takes every click.
inline void pastIntro(QQuickWindow* window) {
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->property("launchPhase").toInt() == 2; }));
}

// Lets the window lay out and draw what just opened.
inline void settle(QQuickWindow* window) {
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    QTest::qWaitFor([&] { return frames.count() > 0; });
}

inline void click(QQuickWindow* window, QQuickItem* item, Qt::KeyboardModifiers modifiers = {},
           const std::source_location& where = std::source_location::current()) {
    ASSERT_NE(item, nullptr) << "line " << where.line();
    settle(window);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(window, centre);
    QTest::mousePress(window, Qt::LeftButton, modifiers, centre);
    QTest::mouseRelease(window, Qt::LeftButton, modifiers, centre, 20);
}

// Opens the library menu from the bar and chooses `title` in it.
inline void choose(QQuickWindow* window, const QString& title) {
    QObject* bar = window->findChild<QObject*>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    // The bar is built anew when the library changes, as it does while an import runs: the
    // menu is looked up afresh, and opened again when a new bar replaced the one clicked.
    const auto libraryMenu = [bar]() -> QObject* {
        QQmlListReference menus(bar, "menus");
        for (qsizetype i = 0; i < menus.count(); ++i) {
            if (menus.at(i)->property("title").toString() == u"Musikbibliothek")
                return menus.at(i);
        }
        return nullptr;
    };
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        click(window, findText(window, "QQuickMenuBarItem", QStringLiteral("Musikbibliothek")));
        opened = QTest::qWaitFor(
            [&] {
                QObject* m = libraryMenu();
                return m && m->property("opened").toBool();
            },
            1000);
    }
    ASSERT_TRUE(opened);
    QObject* menu = libraryMenu();
    QQuickItem* entry = findItem(menu->property("contentItem").value<QQuickItem*>(), [&](QQuickItem* item) {
        return item->inherits("QQuickMenuItem") && item->property("text").toString() == title;
    });
    ASSERT_NE(entry, nullptr);
    click(window, entry);
}

}  // namespace marovelle::test
