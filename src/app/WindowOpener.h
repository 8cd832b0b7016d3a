#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

class QQmlContext;
class QQmlEngine;

namespace marovelle {

class AppSettings;
class B2BSession;
class DJEngine;
class LibraryManager;
class MenuModel;
class Player;
class UIState;

// The auxiliary windows, opened by identifier ("b2b", "product-feedback", "credits",
// "keyboard-shortcuts", "community", "favorite-transitions"). Each exists at most once:
// opening it again brings it to the front. Every window reads the application's own
// state objects; none builds stores of its own.
class WindowOpener : public QObject {
    Q_OBJECT
public:
    enum class Style { standard, hiddenTitleBar };
    // The colour scheme a window's content asks for.
    enum class SchemeRule { fromAppearance, alwaysDark, followSystem };

    struct Scene {
        QString id;
        QString title;  // looked up once, when the opener is built
        QSize defaultSize;
        Style style = Style::standard;
        SchemeRule scheme = SchemeRule::fromAppearance;
        QString view;  // the content's QML file in the app module
        // The application's objects its view reaches, by the names views know them by.
        QStringList environment;
    };

    // What the windows' contents reach; every entry may be absent.
    struct Environment {
        QPointer<AppSettings> settings;
        QPointer<UIState> ui;
        QPointer<LibraryManager> manager;
        QPointer<Player> player;
        QPointer<MenuModel> menu;
        QPointer<DJEngine> engine;
        QPointer<B2BSession> session;
        // What views reach by name ("uiState", "libraryManager", …): every window gets the
        // entries its scene lists.
        QHash<QString, QPointer<QObject>> objects;
    };

    WindowOpener(QQmlEngine& engine, Environment environment, QObject* parent = nullptr);
    ~WindowOpener() override;

    const std::vector<Scene>& scenes() const { return m_scenes; }
    const Scene* scene(const QString& id) const;
    // Whether the window shows its feature's view; the others open an empty frame until
    // their feature comes.
    bool hasContent(const QString& id) const;

    // Opens the window or brings the open one to the front; false for an unknown
    // identifier or a window that cannot be built.
    Q_INVOKABLE bool open(const QString& id);
    // The open window, if any.
    QQuickWindow* window(const QString& id) const;
    // Closes every auxiliary window (before the views' engine goes).
    void closeAll();

    // "light", "dark" or "" (no preference: the desktop's own) for the window, read
    // from the appearance setting now.
    QString colorScheme(const QString& id) const;

    // Connects the application's back-to-back session with its engine, library store and UI
    // state, all weakly; the "b2b" window and the main window's start-up both do it.
    void connectBackToBack();

    // Folders searched for the licence notices, in order.
    void setNoticeFolders(const QStringList& folders) { m_noticeFolders = folders; }

signals:
    void windowOpened(const QString& id);

private:
    QObject* makeContentModel(const Scene& scene);

    QQmlEngine& m_engine;
    Environment m_environment;
    std::vector<Scene> m_scenes;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
    // Each open window's own context, holding its environment; it goes after its window.
    QHash<QString, QPointer<QQmlContext>> m_contexts;
    // Where a closed window stood: it comes back there, not at its default size.
    QHash<QString, QRect> m_lastGeometry;
    QStringList m_noticeFolders;
};

}  // namespace marovelle
