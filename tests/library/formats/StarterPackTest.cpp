#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "library/formats/StarterPack.h"
#include "library/formats/StarterPackStore.h"
#include "library/model/Coding.h"
#include "platform/crypto/Sha256.h"

namespace marovelle {
namespace {

using Phase = StarterPackStore::Phase;

QString digest(const QByteArray& data) { return Sha256::hex(*Sha256::hash(data)); }

QJsonObject trackJson(const QString& file, const QByteArray& body) {
    return {{u"file"_qs, file},       {u"title"_qs, u"Practice"_qs}, {u"artist"_qs, u"Someone"_qs},
            {u"genre"_qs, u"House"_qs}, {u"bpm"_qs, 124.5},            {u"key"_qs, u"8A"_qs},
            {u"seconds"_qs, 180},       {u"bytes"_qs, body.size()},    {u"sha256"_qs, digest(body)}};
}

QJsonObject manifestJson(const QJsonArray& tracks) {
    return {{u"version"_qs, 1},
            {u"license"_qs, u"CC0-1.0"_qs},
            {u"license_url"_qs, u"https://creativecommons.org/publicdomain/zero/1.0/"_qs},
            {u"tracks"_qs, tracks}};
}

std::optional<StarterPack> decoded(const QJsonObject& o) {
    const auto pack = StarterPack::decode(QJsonDocument(o).toJson());
    return pack ? std::optional(*pack) : std::nullopt;
}

TEST(StarterPack, ManifestCheck) {
    const QJsonObject track = trackJson(u"warm-up-1.m4a"_qs, "abc");
    const auto valid = decoded(manifestJson({track}));
    ASSERT_TRUE(valid);
    EXPECT_TRUE(valid->isValid());
    EXPECT_EQ(valid->tracks[0].bpm, 124.5);

    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject t = track;
        t.insert(QString::fromUtf8(key), value);
        return manifestJson({t});
    };
    QJsonArray thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.append(trackJson(u"t%1.m4a"_qs.arg(i), "abc"));
    QJsonObject v2 = manifestJson({track});
    v2.insert(u"version"_qs, 2);
    QJsonObject ccBy = manifestJson({track});
    ccBy.insert(u"license"_qs, u"CC-BY-4.0"_qs);
    const QJsonObject invalid[] = {
        v2, ccBy, manifestJson({}), manifestJson(thirteen),
        with("file", u"Warm-up.m4a"_qs), with("file", u"warm-up.mp3"_qs), with("file", u"../x.m4a"_qs),
        with("file", u"warm-up.m4a\n"_qs), with("sha256", digest("abc").toUpper()), with("bytes", 0),
        with("bytes", 25'000'001), with("title", QString(81, u'x')), with("title", u""_qs)};
    for (const QJsonObject& o : invalid) {
        const auto pack = decoded(o);
        ASSERT_TRUE(pack) << QJsonDocument(o).toJson().toStdString();
        EXPECT_FALSE(pack->isValid()) << QJsonDocument(o).toJson().toStdString();
    }
    EXPECT_TRUE(decoded(with("title", QString(80, u'x')))->isValid());
    EXPECT_TRUE(decoded(with("bytes", 25'000'000))->isValid());

    // Unknown keys anywhere are fine; a missing key or a wrong type is not decodable.
    QJsonObject extra = manifestJson({with("extra", 1)[u"tracks"_qs].toArray()[0]});
    extra.insert(u"extra"_qs, u"x"_qs);
    EXPECT_TRUE(decoded(extra)->isValid());
    QJsonObject noKey = track;
    noKey.remove(u"genre"_qs);
    EXPECT_FALSE(decoded(manifestJson({noKey})));
    EXPECT_FALSE(decoded(with("seconds", u"180"_qs)));
}

bool waitFor(const std::function<bool()>& done, int timeoutMs = 15000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

// A small HTTPS server on loopback with a certificate made for this run.
class TestServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool truncate = false;  // announce more than is sent, then close
    };

    TestServer() {
        const QString cert = m_dir.filePath(u"cert.pem"_qs);
        const QString key = m_dir.filePath(u"key.pem"_qs);
        QProcess openssl;
        openssl.start(u"openssl"_qs, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"ec"_qs, u"-pkeyopt"_qs,
                                      u"ec_paramgen_curve:prime256v1"_qs, u"-nodes"_qs, u"-days"_qs, u"1"_qs,
                                      u"-subj"_qs, u"/CN=127.0.0.1"_qs, u"-addext"_qs,
                                      u"subjectAltName=IP:127.0.0.1"_qs, u"-keyout"_qs, key, u"-out"_qs, cert});
        openssl.waitForFinished(30000);
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return;
        certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(certificate);
        ssl.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        m_server.setSslConfiguration(ssl);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (m_server.hasPendingConnections())
                serve(qobject_cast<QSslSocket*>(m_server.nextPendingConnection()));
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool ready() const { return !certificate.isNull() && m_server.isListening(); }
    QUrl base() const { return QUrl(u"https://127.0.0.1:%1/anything?x=1"_qs.arg(m_server.serverPort())); }

    // Served in turn; the last one stays.
    void set(const QString& path, QList<Response> responses) { m_responses[path] = std::move(responses); }
    int requests(const QString& path) const { return m_requests.value(path); }
    int totalRequests() const {
        int n = 0;
        for (const int c : m_requests)
            n += c;
        return n;
    }

    QSslCertificate certificate;

private:
    void serve(QSslSocket* socket) {
        if (!socket)
            return;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
            ++m_requests[path];
            QList<Response>& queue = m_responses[path];
            Response r = queue.isEmpty() ? Response{404, "missing"} : queue.first();
            if (queue.size() > 1)
                queue.removeFirst();
            const qsizetype announced = r.truncate ? r.body.size() + 100 : r.body.size();
            socket->write("HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Length: " +
                          QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n" + r.body);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTemporaryDir m_dir;
    QSslServer m_server;
    QHash<QString, QList<Response>> m_responses;
    QHash<QString, int> m_requests;
};

class StarterPackStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ready()) << "no local HTTPS server";
        ASSERT_TRUE(data.isValid());
    }

    std::unique_ptr<StarterPackStore> store(bool trusted = true) {
        StarterPackStore::Configuration c;
        c.baseAddress = server.base();
        c.dataFolder = data.path();
        if (trusted)
            c.extraCaCertificates = {server.certificate};
        auto s = std::make_unique<StarterPackStore>(c);
        QObject::connect(s.get(), &StarterPackStore::phaseChanged, s.get(),
                         [this, raw = s.get()] { phases.append(raw->phase()); });
        return s;
    }

    void serveManifest(const QList<std::pair<QString, QByteArray>>& tracks) {
        QJsonArray list;
        for (const auto& [file, body] : tracks)
            list.append(trackJson(file, body));
        server.set(u"/starter/manifest.json"_qs, {{200, QJsonDocument(manifestJson(list)).toJson()}});
    }

    bool settled(const StarterPackStore& s) {
        return waitFor([&] {
            const Phase::Kind k = s.phase().kind;
            return k != Phase::loading && k != Phase::downloading;
        });
    }

    QByteArray onDisk(const QString& file) {
        QFile f(QDir(data.path()).filePath(u"Startpaket/"_qs + file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestServer server;
    QTemporaryDir data;
    QList<Phase> phases;
};

TEST_F(StarterPackStoreTest, OverriddenDataFolderOrPlainHttpMakeNoRequest) {
    StarterPackStore::Configuration c;
    c.baseAddress = server.base();
    c.dataFolder = data.path();
    c.dataFolderOverridden = true;
    StarterPackStore overridden(c);
    overridden.load();
    EXPECT_EQ(overridden.phase(), Phase{Phase::unavailable});
    EXPECT_EQ(StarterPackStore::Configuration::fromEnvironment().dataFolderOverridden, true);  // the test main sets it

    c.dataFolderOverridden = false;
    QUrl plain = server.base();
    plain.setScheme(u"http"_qs);
    c.baseAddress = plain;
    StarterPackStore insecure(c);
    insecure.load();
    EXPECT_EQ(insecure.phase(), Phase{Phase::unavailable});
    EXPECT_EQ(insecure.refusal(),
              u"Das Startpaket wird nur über HTTPS geladen. Die Adresse „%1“ wird nicht verwendet."_qs.arg(
                  plain.toDisplayString()));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.totalRequests(), 0);

    EXPECT_EQ(StarterPackStore::endpoint(QUrl(u"https://host.example/base/?q#f"_qs)),
              QUrl(u"https://host.example/starter/"_qs));
    EXPECT_EQ(StarterPackStore::endpoint(QUrl(u"ftp://host.example"_qs)), std::nullopt);
}

TEST_F(StarterPackStoreTest, LoadsTheManifestOnce) {
    serveManifest({{u"a.m4a"_qs, "AAAA"}});
    auto s = store();
    s->load();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->phase(), Phase{Phase::ready});
    ASSERT_TRUE(s->pack());
    EXPECT_EQ(s->pack()->tracks[0].file, u"a.m4a"_qs);
    s->load();  // while ready: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests(u"/starter/manifest.json"_qs), 1);
    EXPECT_EQ(phases, (QList<Phase>{{Phase::loading}, {Phase::ready}}));
}

TEST_F(StarterPackStoreTest, ManifestRefusals) {
    QJsonObject v2 = manifestJson({trackJson(u"a.m4a"_qs, "A")});
    v2.insert(u"version"_qs, 2);
    QByteArray big = QJsonDocument(manifestJson({trackJson(u"a.m4a"_qs, "A")})).toJson();
    big.append(QByteArray(100'000 - big.size(), ' '));  // exactly 100,000 bytes
    const QList<TestServer::Response> refused = {
        {404, "{}"}, {500, "x"}, {200, "{not json"}, {200, "{}"}, {200, QJsonDocument(v2).toJson()}, {200, big}};
    for (const TestServer::Response& r : refused) {
        server.set(u"/starter/manifest.json"_qs, {r});
        auto s = store();
        s->load();
        ASSERT_TRUE(settled(*s));
        EXPECT_EQ(s->phase(), Phase{Phase::unavailable}) << r.status << " " << r.body.left(40).toStdString();
        EXPECT_FALSE(s->pack());
    }
}

TEST_F(StarterPackStoreTest, TransferErrorsFailAndMayBeRetried) {
    // Without trusting the test certificate the TLS handshake fails: verification is on.
    serveManifest({{u"a.m4a"_qs, "AAAA"}});
    auto untrusted = store(false);
    untrusted->load();
    ASSERT_TRUE(settled(*untrusted));
    EXPECT_EQ(untrusted->phase(), Phase{Phase::failed});

    const QByteArray good = QJsonDocument(manifestJson({trackJson(u"a.m4a"_qs, "AAAA")})).toJson();
    server.set(u"/starter/manifest.json"_qs, {{200, good, true}, {200, good}});
    auto s = store();
    s->load();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->phase(), Phase{Phase::failed});
    s->load();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->phase(), Phase{Phase::ready});
    EXPECT_EQ(server.requests(u"/starter/manifest.json"_qs), 2);
}

TEST_F(StarterPackStoreTest, DownloadsVerifiesAndImports) {
    serveManifest({{u"one.m4a"_qs, "first file"}, {u"two.m4a"_qs, "second file"}});
    server.set(u"/starter/one.m4a"_qs, {{200, "first file"}});
    server.set(u"/starter/two.m4a"_qs, {{200, "second fil"}, {200, "second file"}});  // first copy is damaged
    auto s = store();
    int confirms = 0;
    s->confirmFeedback = [&] { ++confirms; };
    QStringList handed;
    const auto importFiles = [&](const QStringList& files) {
        handed = files;
        return int(files.size());
    };
    s->load();
    ASSERT_TRUE(settled(*s));
    phases.clear();

    s->importPack(importFiles);
    s->importPack(importFiles);  // while downloading: nothing
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->phase(), Phase{Phase::failed});
    EXPECT_EQ(onDisk(u"one.m4a"_qs), "first file");  // verified files stay
    EXPECT_EQ(onDisk(u"two.m4a"_qs), QByteArray());
    EXPECT_EQ(confirms, 0);

    phases.clear();
    s->importPack(importFiles);
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(phases, (QList<Phase>{Phase::downloadingFile(0, 2), Phase::downloadingFile(1, 2), Phase::importedTracks(2)}));
    EXPECT_EQ(server.requests(u"/starter/one.m4a"_qs), 1);  // reused
    EXPECT_EQ(server.requests(u"/starter/two.m4a"_qs), 2);
    EXPECT_EQ(onDisk(u"two.m4a"_qs), "second file");
    EXPECT_EQ(handed, (QStringList{QDir(data.path()).filePath(u"Startpaket/one.m4a"_qs),
                                   QDir(data.path()).filePath(u"Startpaket/two.m4a"_qs)}));
    EXPECT_EQ(confirms, 1);

    s->importPack(importFiles);  // imported stays
    EXPECT_EQ(s->phase(), Phase::importedTracks(2));
}

TEST_F(StarterPackStoreTest, PresentFilesAreNotFetchedAndWrongOnesReplaced) {
    serveManifest({{u"one.m4a"_qs, "first file"}, {u"two.m4a"_qs, "second file"}});
    server.set(u"/starter/two.m4a"_qs, {{200, "second file"}});
    ASSERT_TRUE(QDir(data.path()).mkpath(u"Startpaket"_qs));
    for (const auto& [name, body] : {std::pair{u"one.m4a"_qs, QByteArray("first file")},
                                     std::pair{u"two.m4a"_qs, QByteArray("SECOND FILE")}}) {
        QFile f(QDir(data.path()).filePath(u"Startpaket/"_qs + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    auto s = store();
    int confirms = 0;
    s->confirmFeedback = [&] { ++confirms; };
    s->load();
    ASSERT_TRUE(settled(*s));
    s->importPack([](const QStringList&) { return 0; });  // the library knows them all
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->phase(), Phase::importedTracks(0));
    EXPECT_EQ(server.requests(u"/starter/one.m4a"_qs), 0);
    EXPECT_EQ(onDisk(u"two.m4a"_qs), "second file");
    EXPECT_EQ(confirms, 0);
}

TEST_F(StarterPackStoreTest, OversizedTrackFails) {
    serveManifest({{u"one.m4a"_qs, "abc"}});
    server.set(u"/starter/one.m4a"_qs, {{200, QByteArray(100'000, 'x')}});
    auto s = store();
    s->load();
    ASSERT_TRUE(settled(*s));
    s->importPack([](const QStringList& f) { return int(f.size()); });
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(s->phase(), Phase{Phase::failed});
    EXPECT_EQ(onDisk(u"one.m4a"_qs), QByteArray());
}

}  // namespace
}  // namespace marovelle
