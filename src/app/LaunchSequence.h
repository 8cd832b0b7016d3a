#pragma once

#include <QDateTime>
#include <QString>

class QSettings;

namespace marovelle {

// Where the launch stands, and whether it opens with the full intro (with sound) or the
// short one.
struct LaunchSequence {
    enum class Phase { splash, revealing, ready };

    Phase phase = Phase::splash;

    static constexpr double fullIntroInterval = 8 * 3600;  // seconds
    static constexpr const char* fallbackVersion = "2.30.0";

    // Full when no full intro is on record for this version, when the clock stands before
    // the last one, or when it was at least eight hours ago.
    static bool shouldPlayFullIntro(QSettings& defaults, const QDateTime& now, const QString& version);
    // Stores when and for which version a full intro played; not in automated runs.
    static void recordFullIntro(QSettings& defaults, const QDateTime& now, const QString& version);
    // The application's short version, or the fallback.
    static QString currentVersion();

    bool operator==(const LaunchSequence&) const = default;
};

}  // namespace marovelle
