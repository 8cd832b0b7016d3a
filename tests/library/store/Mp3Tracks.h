#pragma once

// Library tracks over real MP3 files: an ID3v2.3 tag and a few MPEG frames, built in the test.
#include <QDir>
#include <QTest>

#include "library/formats/Mp3Bytes.h"
#include "library/store/StoreFixture.h"

namespace marovelle::test {

// Tag with a title and an artist, then `frames` MPEG frames (the audio and so its identity
// differ with the number of frames).
inline QByteArray mp3Bytes(const char* title, int frames = 6) {
    const QByteArray frameBytes =
        mp3::frame("TIT2", mp3::latin1Text(title), 3) + mp3::frame("TPE1", mp3::latin1Text("Artist"), 3);
    return mp3::tag(3, frameBytes) + mp3::audio(frames);
}

// A finished track over a new file in `folder`.
inline Job mp3Track(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString file = QDir(folder).filePath(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    Job j = Job::make(file, name);
    j.state = Job::State::done;
    j.isImport = true;
    j.outputPath = file;
    return j;
}

inline bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    return QTest::qWaitFor(condition, ms);
}

}  // namespace marovelle::test
