#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace marovelle {

// One running instance per user and data folder. A later launch hands the links it was
// started with to the running one over a local socket that only this user can reach, and
// ends; the running instance routes them as if the desktop had opened them there.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxMessageBytes = 64 * 1024;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Per user and per data folder, so that test runs with their own data folder stay apart.
    static QString socketName(const QString& dataFolder);
    static QString socketName();

    // The links among the launch arguments: "marovelle:" links, "file:" links and paths of
    // existing files and folders (made absolute). Flags ("-…") are left out; any other
    // argument is left out and named in `unusable` when given.
    static QList<QUrl> linksFromArguments(const QStringList& arguments, const QString& workingDirectory,
                                          QStringList* unusable = nullptr);

    // Hands `links` to a running instance; false when none answers. Links beyond the size
    // of one message are left out whole.
    static bool handOver(const QString& name, const QList<QUrl>& links, int timeoutMs = 1500);

    // Becomes the running instance under `name`; false when it cannot listen.
    bool listen(const QString& name);
    bool isListening() const { return m_server && m_server->isListening(); }

    // Splits a received message into links; lines that are not valid links are dropped.
    static QList<QUrl> parseMessage(const QByteArray& message);

signals:
    // The links of a later launch, in their order, after the request to bring the running
    // window forward.
    void linksReceived(const QList<QUrl>& links);
    void activationRequested();

private:
    void accept();

    std::unique_ptr<QLocalServer> m_server;
};

}  // namespace marovelle
