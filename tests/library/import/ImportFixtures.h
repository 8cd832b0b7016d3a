#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>

#include "../../support/TestSupport.h"

namespace marovelle::test {

// A fresh folder below the test program's temporary root.
inline QString freshFolder(const QString& name) {
    const QString path =
        QDir(tempRoot()).filePath(name + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(path);
    return path;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs ffmpeg quietly with the given arguments (output file last); fails the test when it fails.
inline void runFfmpeg(const QStringList& arguments) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed (scripts/setup installs it)";
    QProcess p;
    p.start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                QStringLiteral("-y")} + arguments);
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A short sine tone; `extra` goes before the output (codec, metadata).
inline void makeTone(const QString& path, double seconds, const QStringList& extra = {}) {
    runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)} + extra + QStringList{path});
}

// A small solid picture (PNG or JPEG by extension).
inline void makePicture(const QString& path, const QString& colour) {
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("color=%1:s=16x16").arg(colour), QStringLiteral("-frames:v"), QStringLiteral("1"), path});
}

}  // namespace marovelle::test
