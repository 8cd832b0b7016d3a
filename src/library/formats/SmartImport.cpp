#include "library/formats/SmartImport.h"

#include <QLocale>

#include <cmath>
#include <map>

#include "text/TextLookup.h"
#include "library/model/ComposedMessage.h"
#include "library/model/Job.h"

namespace marovelle::SmartImport {

QString rawValue(Field field) {
    switch (field) {
    case Field::title: return QStringLiteral("title");
    case Field::artist: return QStringLiteral("artist");
    case Field::album: return QStringLiteral("album");
    case Field::genre: return QStringLiteral("genre");
    case Field::year: return QStringLiteral("year");
    case Field::bpm: return QStringLiteral("bpm");
    case Field::key: return QStringLiteral("key");
    }
    return {};
}

QString label(Field field) {
    switch (field) {
    case Field::title: return localizedText(QStringLiteral("Titel"));
    case Field::artist: return localizedText(QStringLiteral("Interpret"));
    case Field::album: return QStringLiteral("Album");
    case Field::genre: return QStringLiteral("Genre");
    case Field::year: return localizedText(QStringLiteral("Jahr"));
    case Field::bpm: return QStringLiteral("BPM");
    case Field::key: return localizedText(QStringLiteral("Tonart"));
    }
    return {};
}

QString TrackTagValues::* tagField(Field field) {
    switch (field) {
    case Field::title: return &TrackTagValues::title;
    case Field::artist: return &TrackTagValues::artist;
    case Field::album: return &TrackTagValues::album;
    case Field::genre: return &TrackTagValues::genre;
    case Field::year: return &TrackTagValues::year;
    case Field::bpm: return &TrackTagValues::bpm;
    case Field::key: return &TrackTagValues::key;
    }
    return &TrackTagValues::title;
}

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

QString keyText(qint64 index) {
    static const std::array<const char16_t*, 12> names{u"C",  u"D♭", u"D",  u"E♭", u"E",  u"F",
                                                       u"F♯", u"G",  u"A♭", u"A",  u"B♭", u"B"};
    QString text = QString::fromUtf16(names[size_t(index % 12)]);
    if (index >= 12)
        text += u'm';
    return text;
}

class Proposals {
public:
    explicit Proposals(const TrackTagValues& values) : m_values(values) {}

    const QString& current(Field f) const { return m_values.*tagField(f); }
    void propose(Field f, const QString& value, const QString& source) { m_stored[f] = {f, value, source}; }

    QList<Suggestion> list() const {
        QList<Suggestion> out;
        for (const Field f : allFields) {
            if (const auto it = m_stored.find(f); it != m_stored.end())
                out.append(it->second);
        }
        return out;
    }

private:
    const TrackTagValues& m_values;
    std::map<Field, Suggestion> m_stored;
};

}  // namespace

QList<Suggestion> suggestions(const TrackTagValues& values, const Job& job,
                              const std::optional<ImportIdentityMatch>& match,
                              const std::optional<SmartTagging::Reading>& assistant) {
    Proposals p(values);
    const QString location = SmartTagging::fileLocation(job);

    // 1. Smart tagging; a model reading overrides the pattern reading field by field.
    const bool review = SmartTagging::needsReview(values.title, values.artist, location);
    const std::pair<std::optional<SmartTagging::Reading>, QString> readings[] = {
        {SmartTagging::reading(job, values),
         localizedText(QStringLiteral("Smart Tagging · aus Dateiname und Tags · bitte prüfen"))},
        {assistant, localizedText(QStringLiteral("Smart Tagging · auf deinem Mac erkannt · bitte prüfen"))},
    };
    for (const auto& [reading, source] : readings) {
        if (!reading)
            continue;
        if (!reading->title.isEmpty() && reading->title != values.title && (review || isBlank(values.title)))
            p.propose(Field::title, reading->title, source);
        if (!reading->artist.isEmpty() && reading->artist != values.artist && isBlank(values.artist))
            p.propose(Field::artist, reading->artist, source);
    }

    constexpr std::array<Field, 5> tagFields{Field::title, Field::artist, Field::album, Field::genre, Field::year};

    // 2. Tags of a recognised copy of the same recording.
    if (job.duplicateTagSuggestions) {
        const QString source = localizedText(QStringLiteral("Tags aus erkannter Kopie · bitte prüfen"));
        for (const Field f : tagFields) {
            const QString& value = (*job.duplicateTagSuggestions).*tagField(f);
            if (!value.isEmpty() && value != p.current(f) && isBlank(p.current(f)))
                p.propose(f, value, source);
        }
    }

    // 3. and 4. What the local analysis measured.
    if (job.analysis) {
        if (const auto bpm = job.analysis->bpm; bpm && std::isfinite(*bpm) && *bpm >= 30 && *bpm <= 300) {
            const QString text = QLocale::c().toString(*bpm, 'f', 1);
            if (values.bpm != text && isBlank(values.bpm))
                p.propose(Field::bpm, text, localizedText(QStringLiteral("Lokal gemessen · Tempo prüfen")));
        }
        if (const auto key = job.analysis->key; key && *key >= 0 && *key <= 23) {
            const QString text = keyText(*key);
            if (values.key != text && isBlank(values.key))
                p.propose(Field::key, text, localizedText(QStringLiteral("Lokal analysiert · Tonart prüfen")));
        }
    }

    // 5. Tags that enough other accounts gave the same audio.
    if (match && match->supporters >= ImportIdentityMatch::minimumSupporters) {
        const QString source = ComposedMessage()
                                   .literal(QStringLiteral("Community · "))
                                   .appendLocalizedIntArgument(match->supporters)
                                   .literal(QStringLiteral(" Konten"))
                                   .finish();
        const QString baseName = SmartTagging::fileBaseName(location);
        const std::array<QString, 5> matchValues{match->title, match->artist, match->album.value_or(QString()),
                                                 match->genre.value_or(QString()), match->year.value_or(QString())};
        for (size_t i = 0; i < tagFields.size(); ++i) {
            const Field f = tagFields[i];
            const QString& value = matchValues[i];
            if (value.isEmpty() || value == p.current(f))
                continue;
            if (isBlank(p.current(f)) || (f == Field::title && p.current(f) == baseName))
                p.propose(f, value, source);
        }
    }

    // 6. White space around a value.
    for (const Field f : allFields) {
        const QString trimmed = p.current(f).trimmed();
        if (!trimmed.isEmpty() && trimmed != p.current(f))
            p.propose(f, trimmed, localizedText(QStringLiteral("Leerzeichen bereinigen")));
    }

    return p.list();
}

}  // namespace marovelle::SmartImport
