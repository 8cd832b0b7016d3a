#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace marovelle::test {

// Audio files made with ffmpeg at test time: `expressions` holds one aevalsrc expression per
// channel (separated by '|'); the encoder follows from the file name's extension.
inline QString generateAudio(const QString& fileName, const QString& expressions, int sampleRate, double seconds,
                             const QStringList& extraArguments = {}) {
    const QString folder = QDir(tempRoot()).filePath(QStringLiteral("generated-audio"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(fileName);
    if (QFile::exists(path))
        return path;
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("aevalsrc=exprs=%1:s=%2:d=%3").arg(expressions).arg(sampleRate).arg(seconds),
                          QStringLiteral("-fflags"), QStringLiteral("+bitexact"), QStringLiteral("-flags:a"),
                          QStringLiteral("+bitexact")};
    arguments << extraArguments << QStringLiteral("-y") << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed for " << fileName.toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
        return {};
    }
    return path;
}

// Two seconds of 1 kHz at 44.1 kHz: left at amplitude 0.5, right at 0.25.
inline QString stereoSine(const QString& extension) {
    return generateAudio(QStringLiteral("sine.") + extension,
                         QStringLiteral("0.5*sin(2*PI*1000*t)|0.25*sin(2*PI*1000*t)"), 44100, 2.0);
}

// A copy of `path` cut to `fraction` of its bytes.
inline QString truncatedCopy(const QString& path, double fraction) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const QString out = path + QStringLiteral(".cut");
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes.left(qsizetype(double(bytes.size()) * fraction)));
    return out;
}

}  // namespace marovelle::test
