#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QQmlEngine;
class QWindow;

namespace marovelle {

class LibraryManager;

// The application's delegate: ends the app with its last window and runs the quit
// sequence. The updater may veto a quit, running imports ask the user first, then the
// stores write their state in a fixed order; the quit can be held open until the last
// usage report is out. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class Answer { now, cancel, later };

    // The quit question's texts, in the interface language.
    struct ImportQuestion {
        QString message;
        QString informative;
        QString quitButton;      // the default
        QString continueButton;
    };
    static ImportQuestion importQuestion(int imports);

    // What the sequence reaches; every entry may stay empty (the step is then skipped).
    struct Services {
        std::function<bool()> interceptTermination;  // updater
        std::function<LibraryManager*()> library;
        // Shows the question modally; true when the user chose to quit.
        std::function<bool(const ImportQuestion&)> askWhileImporting;
        std::function<void()> flushListening;     // running listening into the play outbox
        std::function<void()> flushCatalogPulse;  // consented listening events
        std::function<void()> saveStats;
        std::function<bool()> pulseRunning;
        std::function<void(std::function<void()> done)> stopLiveActivityForQuit;
        std::function<void(std::function<void()> done)> finalPulse;
        std::function<void()> resumeLiveActivity;
        std::function<void()> restartPulse;
        std::function<void()> saveResumeSession;
        std::function<void()> detachMediaControls;
        // The answer to a quit that was held open: true ends the application.
        std::function<void(bool terminate)> replyToTermination;
    };

    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    Services& services() { return m_services; }

    // Watches window closes and the end of the event loop of this process.
    void install();

    // The answer to a request to quit.
    Answer confirmTermination();
    // After `later`: the closing work, then the reply to the held-open quit.
    void finishTermination();
    // The last writes before the process ends.
    void willTerminate();

    // Quits through the sequence, as closing the last window does.
    void requestQuit();
    // Quits through the sequence for the system (a logout, a terminal): nobody is asked
    // and the updater cannot call it off, since nobody would answer and the system ends
    // the process anyway; the stores are written before it goes.
    void quitUnattended();

    // Shows the question in a small modal window and waits for the answer.
    static bool showImportQuestion(QQmlEngine& engine, const ImportQuestion& question);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isLastWindow(const QWindow* closing) const;

    Services m_services;
    bool m_approved = false;     // the sequence said yes: closes pass
    bool m_holding = false;      // a held-open quit waits for its reply
    bool m_terminated = false;   // the final writes ran
    bool m_unattended = false;   // the system asked: no question, no veto
    // A held-open quit writes the library but leaves the store saving as usual until the
    // updater has let the quit go; only then is the store prepared for termination.
    bool m_libraryPrepareDeferred = false;
};

}  // namespace marovelle
