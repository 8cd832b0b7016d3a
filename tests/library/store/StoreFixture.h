#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "library/model/Coding.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "support/TestSupport.h"

namespace marovelle::test {

// A store over its own "library.json" in a fresh folder of the test data folder.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = QDir(AppSettings::dataFolder())
                     .filePath(QStringLiteral("store/%1.%2").arg(info->test_suite_name(), info->name()).replace(u'/', u'_'));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        path = QDir(folder).filePath(QStringLiteral("library.json"));
    }
    void TearDown() override { store.reset(); }

    LibraryManager& open(LibraryManager::Hooks hooks = {}, bool automaticallyStart = false) {
        store.reset();
        LibraryManager::Options options;
        options.libraryPath = path;
        options.automaticallyStart = automaticallyStart;
        options.hooks = std::move(hooks);
        options.clock = &clock;
        store = std::make_unique<LibraryManager>(settings, work, std::move(options));
        return *store;
    }

    void writeFile(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void writeDocument(const char* jsonText) { writeFile(path, test::jsonText(test::json(jsonText)).toUtf8()); }
    QByteArray readFile(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject document() const { return QJsonDocument::fromJson(readFile(path)).object(); }
    // An (empty) audio file in the test folder.
    QString audioFile(const QString& name) {
        const QString file = QDir(folder).filePath(name);
        writeFile(file, "ID3");
        return file;
    }
    // A finished track whose file exists.
    Job track(const QString& title, const QString& extension = QStringLiteral("mp3")) {
        Job j = Job::make(audioFile(title + u'.' + extension), title);
        j.state = Job::State::done;
        j.isImport = true;
        j.outputPath = j.url;
        return j;
    }
    // Lets the save's debounce fall due, then waits for the write on the save queue.
    bool waitForSave(int ms = 3000) {
        QSignalSpy spy(store.get(), &LibraryManager::librarySaved);
        clock.advance(LibraryDocument::saveDelayMs);
        return spy.count() > 0 || spy.wait(ms);
    }

    ManualClock clock;
    AppSettings settings;
    BackgroundWork work;
    QString folder;
    QString path;
    std::unique_ptr<LibraryManager> store;
};

inline AudioIdentity identity(char digit, double duration = 200) {
    return AudioIdentity{QString(AudioIdentity::currentVersion), QString(64, QChar::fromLatin1(digit)), 1000, 50, duration};
}

}  // namespace marovelle::test
