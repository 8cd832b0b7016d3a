#pragma once

#include <QTemporaryDir>

#include <memory>

#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle::test {

// A library store of its own in a temporary folder, started by hand.
struct LibraryStoreFixture {
    QTemporaryDir dir;
    AppSettings settings;
    BackgroundWork work;
    std::unique_ptr<LibraryManager> store;

    LibraryStoreFixture() {
        LibraryManager::Options options;
        options.libraryPath = dir.filePath(QStringLiteral("library.json"));
        options.automaticallyStart = false;
        store = std::make_unique<LibraryManager>(settings, work, options);
    }
    ~LibraryStoreFixture() {
        store.reset();
        work.shutdown();
    }

    static Job track(const QString& title, Job::State::Case state = Job::State::done) {
        Job job;
        job.title = title;
        job.state = state;
        return job;
    }
};

}  // namespace marovelle::test
