#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"

namespace marovelle {

// One line of search text turned into a test on tracks: an OR of alternatives, each an
// AND of terms. The language forgives everything: what it cannot read it drops or
// searches as plain text.
struct TrackQuery {
    enum class Field { any, title, artist, album, genre, comment, playlist };
    enum class Number { bpm, rating, plays, year, duration, added, loudness };

    struct Comparison {
        enum class Kind { range, less, greater };
        Kind kind = Kind::range;
        double lower = 0;  // range; also the bound of less and greater
        double upper = 0;  // range only
        bool orEqual = false;

        static Comparison range(double lower, double upper) { return {Kind::range, lower, upper, false}; }
        static Comparison less(double bound, bool orEqual) { return {Kind::less, bound, 0, orEqual}; }
        static Comparison greater(double bound, bool orEqual) { return {Kind::greater, bound, 0, orEqual}; }

        bool holds(double v) const;
        bool operator==(const Comparison&) const = default;
    };

    // Made by `parse` or the factories below, which prepare the folded search text.
    struct Term {
        // `negated` is the language's "not" (a reserved word in C++).
        enum class Kind { text, exact, empty, number, mixableBPM, key, harmonicKey, negated };

        Kind kind = Kind::text;
        Field field = Field::any;                // text, exact, empty
        QString value;                           // text, exact
        Number numberField = Number::bpm;        // number
        Comparison comparison;                   // number
        double tempo = 0;                        // mixableBPM
        int keyIndex = 0;                        // key, harmonicKey
        std::shared_ptr<const Term> inner;       // negated

        static Term text(Field field, const QString& value);
        static Term exact(Field field, const QString& value);
        static Term empty(Field field);
        static Term number(Number field, Comparison comparison);
        static Term mixableBPM(double tempo);
        static Term key(int keyIndex);
        static Term harmonicKey(int keyIndex);
        static Term negated(Term inner);

        // `now` is the date the age of a track is measured against.
        bool matches(const Job& job, Date now) const;

        // One token of `tokenize`; none when the token is dropped.
        static std::optional<Term> parse(const QString& token);

        bool operator==(const Term& other) const;

    private:
        QString m_folded;  // the folded search text, made once when parsed
    };

    std::vector<std::vector<Term>> alternatives;

    static TrackQuery parse(const QString& text);
    bool isEmpty() const;
    // No alternatives: every track; otherwise some alternative whose terms all match.
    bool matches(const Job& job, Date now) const;
    // The positions of the matching tracks, in order. Long lists are tested on all cores:
    // a search over a large library is bound by reading the tracks from memory.
    std::vector<size_t> matchingPositions(const std::vector<Job>& jobs, Date now) const;
    std::vector<size_t> matchingPositions(const std::vector<std::shared_ptr<const Job>>& jobs, Date now) const;
    std::vector<size_t> matchingPositions(const JobList& jobs, Date now) const;

    bool operator==(const TrackQuery&) const = default;

    // The process's one-entry parse cache, for everyone who re-evaluates a search often: the
    // text is parsed again only when it differs from the last one asked for. Any thread.
    class QueryCache {
    public:
        static TrackQuery query(const QString& text);
    };

    // The word tables, looked up with the lower-cased word before the colon.
    static const QHash<QString, Field>& textFieldWords();
    static const QHash<QString, Number>& numberFieldWords();
    static const QSet<QString>& keyFieldWords();

    static QStringList tokenize(const QString& text);
    static std::optional<Comparison> parseComparison(const QString& value, Number field);
    static std::optional<double> parseNumber(const QString& text, Number field);
    // Key index 0-23: 0-11 major by pitch class from C, 12-23 minor.
    static std::optional<int> parseKey(const QString& text);
    static QStringList fieldValues(Field field, const Job& job);
    static std::optional<double> numberValue(Number field, const Job& job, Date now);

    // The key wheel, as far as the language needs it.
    static int camelotNumber(int keyIndex);  // 1-12
    static QString camelotCode(int keyIndex);  // "8A", "8B"
    // Circular distance of the Camelot numbers, plus 1 when major meets minor.
    static int camelotDistance(int a, int b);
};

}  // namespace marovelle
