#include "app/LaunchSequence.h"

#include <QCoreApplication>
#include <QSettings>

#include "app/IntroSound.h"

namespace marovelle {

namespace {
const QString kLastFull = QStringLiteral("introLastFull");
const QString kLastFullVersion = QStringLiteral("introLastFullVersion");
}  // namespace

bool LaunchSequence::shouldPlayFullIntro(QSettings& defaults, const QDateTime& now, const QString& version) {
    const QVariant stored = defaults.value(kLastFull);
    // Only a stored date counts; text that merely parses as one does not.
    const QDateTime last = stored.typeId() == QMetaType::QDateTime ? stored.toDateTime() : QDateTime();
    const QVariant storedVersion = defaults.value(kLastFullVersion);
    if (!last.isValid() || storedVersion.typeId() != QMetaType::QString)
        return true;
    if (storedVersion.toString() != version || now < last)
        return true;
    return double(last.msecsTo(now)) / 1000.0 >= fullIntroInterval;
}

void LaunchSequence::recordFullIntro(QSettings& defaults, const QDateTime& now, const QString& version) {
    if (IntroSound::isAutomatedRun())
        return;
    defaults.setValue(kLastFull, now);
    defaults.setValue(kLastFullVersion, version);
}

QString LaunchSequence::currentVersion() {
    // No bundle here: the version the program sets for itself, else the fallback.
    const QString version = QCoreApplication::applicationVersion().trimmed();
    return version.isEmpty() ? QLatin1String(fallbackVersion) : version;
}

}  // namespace marovelle
