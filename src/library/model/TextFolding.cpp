#include "library/model/TextFolding.h"

#include <QLocale>
#include <QVarLengthArray>

#include <array>
#include <memory>

#include "text/TextLookup.h"

namespace marovelle::TextFolding {

namespace {

inline char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

QString slowFolded(QStringView text) {
    // Decomposed first, so that letters like İ fold as their base letter.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out;
}

// Below U+0250 (the Latin letters) folding is context-free, so a table of single
// characters, made once through the general path, gives the very same result fast.
constexpr char16_t latinEnd = 0x250;
struct LatinFold {
    std::array<char16_t, 4> units{};
    quint8 size = 0;
};

const std::array<LatinFold, latinEnd>& latinFolds() {
    static const std::array<LatinFold, latinEnd> table = [] {
        std::array<LatinFold, latinEnd> t{};
        for (char16_t c = 0; c < latinEnd; ++c) {
            const QString f = slowFolded(QStringView(&c, 1));
            if (f.size() > 4)
                continue;  // none in this range; such a character would take the general path
            t[c].size = quint8(f.size());
            for (qsizetype i = 0; i < f.size(); ++i)
                t[c].units[size_t(i)] = f[i].unicode();
        }
        return t;
    }();
    return table;
}

enum class Range { ascii, latin, other };

Range rangeOf(QStringView text) {
    char16_t highest = 0;
    for (const QChar c : text)
        highest |= c.unicode();
    if (highest < 0x80)
        return Range::ascii;
    for (const QChar c : text) {
        if (c.unicode() >= latinEnd)
            return Range::other;
    }
    return Range::latin;
}

using Buffer = QVarLengthArray<char16_t, 256>;

void foldLatin(QStringView text, Buffer& out) {
    const auto& table = latinFolds();
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const LatinFold& f = table[c.unicode()];
        out.append(f.units.data(), f.size);
    }
}

}  // namespace

bool isAscii(QStringView text) { return rangeOf(text) == Range::ascii; }

QString folded(QStringView text) {
    switch (rangeOf(text)) {
    case Range::ascii: {
        QString out(text.size(), Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < text.size(); ++i)
            d[i] = asciiLower(text[i].unicode());
        return out;
    }
    case Range::latin: {
        Buffer b;
        foldLatin(text, b);
        return QString(reinterpret_cast<const QChar*>(b.constData()), b.size());
    }
    case Range::other:
        break;
    }
    return slowFolded(text);
}

bool containsFolded(QStringView haystack, QStringView foldedNeedle) {
    const qsizetype m = foldedNeedle.size();
    if (m == 0)
        return false;
    switch (rangeOf(haystack)) {
    case Range::ascii:
        break;
    case Range::latin: {
        Buffer b;
        foldLatin(haystack, b);
        return QStringView(b.constData(), b.size()).contains(foldedNeedle);
    }
    case Range::other:
        return slowFolded(haystack).contains(foldedNeedle);
    }
    // An ASCII text folds to its lower case; a needle that folded to anything else cannot be in it.
    const qsizetype n = haystack.size();
    if (m > n)
        return false;
    const char16_t* h = reinterpret_cast<const char16_t*>(haystack.data());
    const char16_t* p = reinterpret_cast<const char16_t*>(foldedNeedle.data());
    const char16_t first = p[0];
    if (first >= 0x80)
        return false;
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (asciiLower(h[i]) != first)
            continue;
        qsizetype j = 1;
        while (j < m && asciiLower(h[i + j]) == p[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

bool equalsFolded(QStringView value, QStringView foldedOther) {
    switch (rangeOf(value)) {
    case Range::ascii:
        if (value.size() != foldedOther.size())
            return false;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (asciiLower(value[i].unicode()) != foldedOther[i].unicode())
                return false;
        }
        return true;
    case Range::latin: {
        Buffer b;
        foldLatin(value, b);
        return QStringView(b.constData(), b.size()) == foldedOther;
    }
    case Range::other:
        break;
    }
    return slowFolded(value) == foldedOther;
}

const QCollator& listCollator() {
    // QCollator sets itself up lazily and is not safe to share between threads.
    thread_local std::unique_ptr<QCollator> collator;
    // The C locale (a bare system) collates by code unit: no case folding, no digit runs.
    // The interface language's locale stands in for it.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = AppLanguage::locale();
    if (!collator || collator->locale() != locale) {
        collator = std::make_unique<QCollator>(locale);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collator->setNumericMode(true);
    }
    return *collator;
}

}  // namespace marovelle::TextFolding
