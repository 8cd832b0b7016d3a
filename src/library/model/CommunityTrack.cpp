#include "library/model/CommunityTrack.h"

#include <QCryptographicHash>

#include <cmath>

#include "library/model/UnicodeText.h"

namespace marovelle {

namespace {

constexpr qsizetype kMaxTextLength = 240;

// NFC, lower case without locale rules, white space collapsed to single spaces.
QString normalizedForID(const QString& text) {
    const QString lowered = text.normalized(QString::NormalizationForm_C).toLower();
    QStringList words;
    QString word;
    for (const QChar c : lowered) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words << word;
    return words.join(u' ');
}

}  // namespace

std::optional<QString> CommunityTrack::cleanedText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || characterCount(t) > kMaxTextLength || t.startsWith(u'/'))
        return std::nullopt;
    // "/home/" is the Linux form of the home-folder paths that "/Users/" keeps out.
    if (t.contains(QLatin1StringView("/Users/")) || t.contains(QLatin1StringView("/home/")) ||
        t.contains(u'\\') || t.contains(QLatin1StringView("://")) || containsControlOrFormat(t))
        return std::nullopt;
    return t;
}

QString CommunityTrack::trackID(const QString& artist, const QString& title, double duration) {
    const qint64 bucket = qint64(std::trunc(duration / 5));
    const QString material = QStringLiteral("metadata:") + normalizedForID(artist) + u'|' + normalizedForID(title) +
                             u'|' + QString::number(bucket);
    return QString::fromLatin1(QCryptographicHash::hash(material.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<CommunityTrack> CommunityTrack::fromJob(const Job& job) {
    if (job.state.kind != Job::State::done || job.isPlaceholder)
        return std::nullopt;
    const auto title = cleanedText(job.title);
    const auto artist = cleanedText(job.displayArtist().value_or(QString()));
    if (!title || !artist)
        return std::nullopt;
    // A duration whose bucket does not fit a 64-bit integer has no id.
    if (!job.duration || !std::isfinite(*job.duration) || *job.duration <= 0 || *job.duration / 5 >= 9.2e18)
        return std::nullopt;
    CommunityTrack track{.id = trackID(*artist, *title, *job.duration), .title = *title, .artist = *artist, .bpm = std::nullopt,
                         .musical_key = std::nullopt};
    if (job.analysis) {
        if (const auto bpm = job.analysis->bpm; bpm && std::isfinite(*bpm) && *bpm >= 30 && *bpm <= 300)
            track.bpm = bpm;
        if (const auto key = job.analysis->key; key && *key >= 0 && *key <= 23)
            track.musical_key = qint64(*key);
    }
    return track;
}

}  // namespace marovelle
