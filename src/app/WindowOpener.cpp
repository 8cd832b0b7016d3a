#include "app/WindowOpener.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include "app/CreditsModel.h"
#include "app/KeyboardShortcutsModel.h"
#include "app/MenuModel.h"
#include "app/UIState.h"
#include "text/TextLookup.h"
#include "audio/engine/DJEngine.h"
#include "audio/player/Player.h"
#include "b2b/session/B2BSession.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "ui/settings/CreditsCatalog.h"

namespace marovelle {

namespace {

QString emptyContent() {
    return QStringLiteral("EmptyWindowContent.qml");
}

}  // namespace

WindowOpener::WindowOpener(QQmlEngine& engine, Environment environment, QObject* parent)
    : QObject(parent), m_engine(engine), m_environment(std::move(environment)),
      m_noticeFolders(CreditsCatalog::defaultFolders()) {
    // The dot in the titles is U+00B7; the titles keep the language of the launch.
    const QString empty = emptyContent();
    m_scenes = {
        {QStringLiteral("b2b"), localizedText(QStringLiteral("B2B · Zusammen auflegen")), {760, 720},
         Style::standard, SchemeRule::fromAppearance, empty,
         {QStringLiteral("appSettings"), QStringLiteral("libraryManager"), QStringLiteral("libraryFeed"),
          QStringLiteral("player"), QStringLiteral("playbackMarker"), QStringLiteral("uiState"),
          QStringLiteral("account"), QStringLiteral("stats")}},
        {QStringLiteral("product-feedback"), localizedText(QStringLiteral("Feedback geben")), {640, 660},
         Style::hiddenTitleBar, SchemeRule::alwaysDark, empty, {}},
        {QStringLiteral("credits"), localizedText(QStringLiteral("Credits und Lizenzen")), {780, 600},
         Style::standard, SchemeRule::followSystem, QStringLiteral("CreditsView.qml"), {}},
        {QStringLiteral("keyboard-shortcuts"), localizedText(QStringLiteral("Tastaturbefehle · Marovelle")), {650, 760},
         Style::standard, SchemeRule::fromAppearance, QStringLiteral("KeyboardShortcutsView.qml"), {}},
        {QStringLiteral("community"), localizedText(QStringLiteral("Musikwissen · Marovelle")), {760, 720},
         Style::standard, SchemeRule::fromAppearance, empty,
         {QStringLiteral("libraryFeed"), QStringLiteral("djEngine"), QStringLiteral("uiState"),
          QStringLiteral("libraryManager"), QStringLiteral("player")}},
        {QStringLiteral("favorite-transitions"), localizedText(QStringLiteral("Lieblingsübergänge · Marovelle")),
         {640, 620}, Style::standard, SchemeRule::fromAppearance, empty,
         {QStringLiteral("uiState"), QStringLiteral("libraryManager")}},
    };
}

WindowOpener::~WindowOpener() {
    closeAll();
}

const WindowOpener::Scene* WindowOpener::scene(const QString& id) const {
    for (const Scene& s : m_scenes) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

bool WindowOpener::hasContent(const QString& id) const {
    const Scene* s = scene(id);
    return s && s->view != emptyContent();
}

QQuickWindow* WindowOpener::window(const QString& id) const {
    return m_windows.value(id);
}

void WindowOpener::closeAll() {
    const auto windows = m_windows;
    m_windows.clear();
    for (const QPointer<QQuickWindow>& w : windows) {
        if (!w)
            continue;
        disconnect(w, nullptr, this, nullptr);
        delete w.data();
    }
    for (const QPointer<QQmlContext>& context : std::as_const(m_contexts))
        delete context.data();
    m_contexts.clear();
}

QString WindowOpener::colorScheme(const QString& id) const {
    const Scene* s = scene(id);
    if (!s)
        return {};
    switch (s->scheme) {
    case SchemeRule::alwaysDark:
        return QStringLiteral("dark");
    case SchemeRule::followSystem:
        return {};
    case SchemeRule::fromAppearance:
        break;
    }
    if (!m_environment.settings)
        return {};
    switch (m_environment.settings->appearance()) {
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        return QStringLiteral("dark");
    case Appearance::system:
        break;
    }
    return {};
}

QObject* WindowOpener::makeContentModel(const Scene& scene) {
    if (scene.id == u"keyboard-shortcuts")
        return new KeyboardShortcutsModel(m_environment.menu);
    if (scene.id == u"credits")
        return new CreditsModel(CreditsCatalog::load(m_noticeFolders));
    return nullptr;
}

void WindowOpener::connectBackToBack() {
    B2BSession* session = m_environment.session;
    if (!session)
        return;
    DJEngine* engine = m_environment.engine;
    session->host = engine;
    session->manager = m_environment.manager;
    session->localUI = m_environment.ui;
    if (engine)
        engine->b2bSession = session;
}

bool WindowOpener::open(const QString& id) {
    const Scene* s = scene(id);
    if (!s) {
        qWarning("No window with the identifier \"%s\".", qPrintable(id));
        return false;
    }
    // The window may come before the main window's start-up: the session is connected either way.
    if (id == u"b2b")
        connectBackToBack();
    if (QQuickWindow* existing = m_windows.value(id)) {
        existing->show();
        existing->raise();
        existing->requestActivate();
        return true;
    }

    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/AuxiliaryWindow.qml")));
    if (!component.isReady()) {
        qWarning("The window \"%s\" cannot be built: %s", qPrintable(id), qPrintable(component.errorString()));
        return false;
    }
    QObject* model = makeContentModel(*s);
    // The window's own context: its content reaches the objects its scene lists; the others
    // that the main window reaches are none here.
    auto* context = new QQmlContext(m_engine.rootContext(), this);
    for (auto it = m_environment.objects.cbegin(); it != m_environment.objects.cend(); ++it) {
        QObject* object = s->environment.contains(it.key()) ? it.value().data() : nullptr;
        context->setContextProperty(it.key(), QVariant::fromValue(object));
    }
    const QVariantMap initial{
        {QStringLiteral("sceneId"), s->id},
        {QStringLiteral("title"), s->title},
        {QStringLiteral("width"), s->defaultSize.width()},
        {QStringLiteral("height"), s->defaultSize.height()},
        {QStringLiteral("view"), QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/") + s->view)},
        {QStringLiteral("contentModel"), QVariant::fromValue(model)},
        {QStringLiteral("colorScheme"), colorScheme(id)},
        {QStringLiteral("localeName"), AppLanguage::locale().name()},
    };
    QObject* made = component.createWithInitialProperties(initial, context);
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qWarning("The window \"%s\" cannot be built: %s", qPrintable(id), qPrintable(component.errorString()));
        delete made;
        delete model;
        delete context;
        return false;
    }
    connect(window, &QObject::destroyed, context, &QObject::deleteLater);
    m_contexts.insert(id, context);
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    if (model)
        model->setParent(window);
    if (const auto last = m_lastGeometry.constFind(id); last != m_lastGeometry.cend())
        window->setGeometry(*last);

    // A closed window goes away; the next opening builds its content anew.
    QPointer<QQuickWindow> guard(window);
    connect(window, &QWindow::visibleChanged, this, [this, id, guard](bool visible) {
        if (visible || !guard)
            return;
        m_lastGeometry.insert(id, guard->geometry());
        if (m_windows.value(id) == guard)
            m_windows.remove(id);
        guard->deleteLater();
    });
    m_windows.insert(id, window);
    window->show();
    window->raise();
    window->requestActivate();
    emit windowOpened(id);
    return true;
}

}  // namespace marovelle
