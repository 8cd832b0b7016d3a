#include "app/AppDelegate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <QWindow>

#include <memory>

#include "text/TextLookup.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

AppDelegate::ImportQuestion AppDelegate::importQuestion(int imports) {
    ImportQuestion q;
    q.message = imports == 1 ? localizedText(QStringLiteral("1 Import läuft noch"))
                             : localizedText(QStringLiteral("{0} Importe laufen noch"),
                                             {AppLanguage::locale().toString(imports)});
    q.informative = localizedText(QStringLiteral(
        "Lokale Dateiimporte werden beim nächsten Start fortgesetzt. Aufträge an Add-ins musst du erneut starten."));
    q.quitButton = localizedText(QStringLiteral("Beenden"));
    q.continueButton = localizedText(QStringLiteral("Weiterladen"));
    return q;
}

AppDelegate::AppDelegate(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::install() {
    if (!qApp)
        return;
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);
}

AppDelegate::Answer AppDelegate::confirmTermination() {
    // A quit held open is still waiting for its own reply.
    if (m_holding)
        return Answer::later;
    if (!m_unattended && m_services.interceptTermination && m_services.interceptTermination())
        return Answer::cancel;
    LibraryManager* library = m_services.library ? m_services.library() : nullptr;
    if (!library)
        return Answer::now;

    if (library->isImporting() && m_services.askWhileImporting && !m_unattended) {
        const int imports = library->counts().active + library->counts().queued;
        if (!m_services.askWhileImporting(importQuestion(imports)))
            return Answer::cancel;
    }

    if (m_services.flushListening)
        m_services.flushListening();
    if (m_services.flushCatalogPulse)
        m_services.flushCatalogPulse();

    const bool holdOpen = m_services.pulseRunning && m_services.pulseRunning();
    if (holdOpen) {
        // The updater is asked once more before the quit is final; until then the store
        // keeps saving as usual, so a late veto leaves nothing unsaved.
        library->saveLibrary(true);
        m_libraryPrepareDeferred = true;
    } else {
        library->prepareForTermination();
    }

    if (m_services.saveStats)
        m_services.saveStats();

    if (!holdOpen)
        return Answer::now;
    m_holding = true;
    QTimer::singleShot(0, this, &AppDelegate::finishTermination);
    return Answer::later;
}

void AppDelegate::finishTermination() {
    QPointer<AppDelegate> self(this);
    auto decide = [self] {
        if (!self)
            return;
        Services& s = self->m_services;
        const bool veto = !self->m_unattended && s.interceptTermination && s.interceptTermination();
        const bool deferred = std::exchange(self->m_libraryPrepareDeferred, false);
        self->m_holding = false;
        if (veto) {
            if (s.resumeLiveActivity)
                s.resumeLiveActivity();
            if (s.restartPulse)
                s.restartPulse();
        } else {
            if (deferred) {
                if (LibraryManager* library = s.library ? s.library() : nullptr)
                    library->prepareForTermination();
            }
            self->m_approved = true;
        }
        if (s.replyToTermination)
            s.replyToTermination(!veto);
        else if (!veto)
            QCoreApplication::quit();
    };
    auto pulse = [self, decide] {
        if (!self)
            return;
        if (self->m_services.finalPulse)
            self->m_services.finalPulse(decide);
        else
            decide();
    };
    if (m_services.stopLiveActivityForQuit)
        m_services.stopLiveActivityForQuit(pulse);
    else
        pulse();
}

void AppDelegate::willTerminate() {
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_services.saveResumeSession)
        m_services.saveResumeSession();
    if (m_services.detachMediaControls)
        m_services.detachMediaControls();
}

void AppDelegate::requestQuit() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && (window->type() == Qt::Window || window->type() == Qt::Dialog)) {
            // Closing the windows runs the sequence at the last one.
            QCoreApplication::quit();
            return;
        }
    }
    if (confirmTermination() == Answer::now) {
        m_approved = true;
        QCoreApplication::quit();
    }
}

void AppDelegate::quitUnattended() {
    m_unattended = true;
    requestQuit();
}

bool AppDelegate::isLastWindow(const QWindow* closing) const {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window == closing || !window->isVisible())
            continue;
        if (window->type() == Qt::Window || window->type() == Qt::Dialog)
            return false;
    }
    return true;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || m_approved)
        return QObject::eventFilter(watched, event);
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || !window->isTopLevel() || !isLastWindow(window))
        return QObject::eventFilter(watched, event);
    if (confirmTermination() == Answer::now) {
        m_approved = true;
        return false;
    }
    event->ignore();
    return true;
}

bool AppDelegate::showImportQuestion(QQmlEngine& engine, const ImportQuestion& question) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/QuitQuestion.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("message"), question.message},
         {QStringLiteral("informative"), question.informative},
         {QStringLiteral("quitText"), question.quitButton},
         {QStringLiteral("continueText"), question.continueButton}}));
    auto* window = qobject_cast<QWindow*>(root.get());
    if (!window)
        return true;
    QEventLoop loop;
    QObject::connect(root.get(), SIGNAL(answered(bool)), &loop, SLOT(quit()));
    // Closing the question counts as keeping on loading.
    QObject::connect(window, &QWindow::visibleChanged, &loop, [&loop, window] {
        if (!window->isVisible())
            loop.quit();
    });
    window->show();
    window->requestActivate();
    loop.exec();
    const bool quit = root->property("quitChosen").toBool();
    window->hide();
    return quit;
}

}  // namespace marovelle
