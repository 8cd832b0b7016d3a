#pragma once

// Builds add-in bundles in a temporary folder: "<name>.app" with its information file,
// manifest and executable (a shell script written by the test), signed on request with a
// key pair made at test time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <sys/types.h>

#include "library/addins/AddInSignature.h"
#include "platform/crypto/Ed25519.h"
#include "platform/work/ManualClock.h"

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace marovelle::test {

// Runs the event loop until `done` holds; false after `timeoutMs` of real time. With a
// clock, the clock follows real time meanwhile, so the manager's polls keep looking at
// the real child they watch.
inline bool waitUntil(const std::function<bool()>& done, ManualClock* clock = nullptr, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer real;
    real.start();
    qint64 followed = 0;
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock) {
            const qint64 now = real.elapsed();
            clock->advance(now - followed);
            followed = now;
        }
    }
    return true;
}

// A process's state letter from /proc: running, stopped or gone; a zombie counts as gone.
inline char processState(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    const char state = end > 0 && end + 2 < text.size() ? text[end + 2] : 0;
    return state == 'Z' || state == 'X' ? 0 : state;
}

inline QJsonObject manifestObject(const QString& id, const QStringList& hosts = {QStringLiteral("music.example.com")},
                                  const QStringList& capabilities = {QStringLiteral("import-audio")}) {
    return QJsonObject{
        {QStringLiteral("apiVersion"), 1},
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), QStringLiteral("Beispiel")},
        {QStringLiteral("version"), QStringLiteral("1.0")},
        {QStringLiteral("publisher"), QStringLiteral("Beispiel GmbH")},
        {QStringLiteral("description"), QStringLiteral("Holt Musik.")},
        {QStringLiteral("website"), QStringLiteral("https://example.com/")},
        {QStringLiteral("capabilities"), QJsonArray::fromStringList(capabilities)},
        {QStringLiteral("sourceHosts"), QJsonArray::fromStringList(hosts)},
    };
}

inline void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {}) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

inline const QFile::Permissions executablePermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

// A bundle whose executable runs `script` (shell text after "#!/bin/sh").
inline QString makeBundle(const QString& folder, const QString& id, const QByteArray& script = "exit 0\n",
                          const QJsonObject& manifest = {}) {
    const QString bundle = folder + QStringLiteral("/Test.app");
    QDir(bundle).removeRecursively();
    QFile::remove(AddInSignature::pathFor(bundle));
    writeFile(bundle + QStringLiteral("/Contents/Info.json"),
              QJsonDocument(QJsonObject{{QStringLiteral("CFBundleIdentifier"), id},
                                        {QStringLiteral("CFBundleExecutable"), QStringLiteral("fetch")}})
                  .toJson());
    writeFile(bundle + QStringLiteral("/Contents/Resources/MarovelleAddIn.json"),
              QJsonDocument(manifest.isEmpty() ? manifestObject(id) : manifest).toJson());
    writeFile(bundle + QStringLiteral("/Contents/MacOS/fetch"), "#!/bin/sh\n" + script, executablePermissions);
    return bundle;
}

inline Ed25519::KeyPair newKeyPair() {
    const auto pair = Ed25519::generateKeyPair();
    EXPECT_TRUE(pair);
    return pair.value_or(Ed25519::KeyPair{});
}

inline void sign(const QString& bundle, const Ed25519::KeyPair& key) {
    const auto signedBundle = AddInSignature::signBundle(bundle, key.privateKey);
    ASSERT_TRUE(signedBundle) << signedBundle.error().message.toStdString();
}

// Runs the event loop until the future has its result (see waitUntil for the clock).
template <class T>
T await(QFuture<T> future, ManualClock* clock = nullptr, int timeoutMs = 30000) {
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, clock, timeoutMs)) << "timed out";
    return future.result();
}

}  // namespace marovelle::test
