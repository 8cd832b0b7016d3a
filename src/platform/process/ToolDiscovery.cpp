#include "platform/process/ToolDiscovery.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <mutex>

namespace marovelle {

namespace {

std::mutex providerLock;
std::function<QString()> preferredFolderProvider;

QString preferredToolFolder() {
    std::function<QString()> provider;
    {
        std::lock_guard guard(providerLock);
        provider = preferredFolderProvider;
    }
    return provider ? provider() : QString();
}

std::optional<QString> pathVariable() {
    if (!qEnvironmentVariableIsSet("PATH"))
        return std::nullopt;
    return qEnvironmentVariable("PATH");
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

}  // namespace

const QStringList& toolSearchFolders() {
    static const QStringList folders{
        QStringLiteral("/usr/local/bin"),
        QStringLiteral("/usr/bin"),
        QStringLiteral("/bin"),
        QDir::homePath() + QStringLiteral("/.local/bin"),
    };
    return folders;
}

void setPreferredToolFolderProvider(std::function<QString()> provider) {
    std::lock_guard guard(providerLock);
    preferredFolderProvider = std::move(provider);
}

std::optional<QString> findExecutable(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    if (const QString preferred = preferredToolFolder(); !preferred.isEmpty()) {
        const QString candidate = QDir(preferred).filePath(name);
        if (isExecutableFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    QStringList folders = toolSearchFolders();
    if (const auto path = pathVariable())
        folders += path->split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : std::as_const(folders)) {
        const QString candidate = QDir(folder).filePath(name);
        if (isExecutableFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return std::nullopt;
}

QString childSearchPath() {
    const QString path = pathVariable().value_or(QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
    QStringList entries;
    for (const QString& entry : toolSearchFolders() + path.split(u':')) {
        if (!entry.isEmpty() && !entries.contains(entry))
            entries.append(entry);
    }
    return entries.join(u':');
}

std::optional<QString> toolVersion(const QString& path) {
    QProcess process;
    process.setProgram(path);
    const bool ffTool = path.endsWith(QStringLiteral("ffmpeg")) || path.endsWith(QStringLiteral("ffprobe"));
    process.setArguments({ffTool ? QStringLiteral("-version") : QStringLiteral("--version")});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), childSearchPath());
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForStarted(-1))
        return std::nullopt;
    process.waitForFinished(-1);
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    for (const QString& segment : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimmedSpacesAndTabs(segment);
        if (!line.isEmpty())
            return line;
    }
    return std::nullopt;
}

QStringList missingTools() {
    if (!findExecutable(QStringLiteral("ffmpeg")))
        return {QStringLiteral("ffmpeg")};
    return {};
}

QString brewInstallHint() {
    const QStringList missing = missingTools();
    return QStringLiteral("sudo apt install ")
           + (missing.isEmpty() ? QStringLiteral("ffmpeg") : missing.join(u' '));
}

}  // namespace marovelle
