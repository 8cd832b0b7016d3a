#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace marovelle {

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the thread that made the object (the main
// thread): a desktop logout, Ctrl+C in a terminal or a closed terminal then end the
// application through its own quit sequence instead of killing it mid-save. The signal
// handler only writes the signal's number into a pipe; the notifier reads it back here.
// While the object lives it handles the three signals for the whole process; at its end
// the handling it found comes back (several objects end in the reverse order of their making).
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up; the signals then keep
    // their default action.
    bool isActive() const;

signals:
    void received(int signal);

private:
    struct Handling;
    std::unique_ptr<Handling> m_handling;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace marovelle
