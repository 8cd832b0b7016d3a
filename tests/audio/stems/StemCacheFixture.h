#pragma once

// Stem sets in the cache as the stem worker writes them, for the tests of their readers.

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/stems/StemAudio.h"
#include "library/model/Coding.h"
#include "platform/crypto/Sha256.h"

namespace marovelle::test {

// Writes a stem set as the worker would; `edit` may spoil the description afterwards.
inline void writeSet(const QString& folder, const std::vector<float>& samples, StemAudio::Quality quality, double rate = 44100,
              const std::function<void(StemAudio::Metadata&, QByteArray&)>& edit = {}) {
    QDir().mkpath(folder);
    QByteArray bytes(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
    StemAudio::Metadata m;
    m.quality = quality;
    m.sampleRate = rate;
    m.frames = qint64(samples.size() / 8);
    m.order = StemAudio::partOrder();
    m.sha256 = Sha256::hex(*Sha256::hash(bytes));
    if (edit)
        edit(m, bytes);
    QFile f32(QDir(folder).filePath(QStringLiteral("stems.f32")));
    ASSERT_TRUE(f32.open(QIODevice::WriteOnly));
    f32.write(bytes);
    QFile json(QDir(folder).filePath(QStringLiteral("audio.json")));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(compactJson(m.toJson()));
}

inline std::vector<float> tone(qint64 frames, float value = 0.5f) { return std::vector<float>(size_t(frames) * 8, value); }

}  // namespace marovelle::test
