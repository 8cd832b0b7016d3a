#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace marovelle {

struct SocialTrack;

// Outside listening services on which a shared track without a match in the library
// can be looked up in the browser.
struct MusicSearchProvider {
    enum Value { youtube, spotify };

    constexpr MusicSearchProvider(Value v) : value(v) {}
    constexpr operator Value() const { return value; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    static std::optional<MusicSearchProvider> fromRaw(const QString& raw);
    static constexpr std::array<Value, 2> all() { return {youtube, spotify}; }

    // The provider's search page for "artist title"; nothing when the two leave no
    // words or too many.
    static std::optional<QUrl> url(MusicSearchProvider provider, const SocialTrack& track);
    static std::optional<QUrl> url(MusicSearchProvider provider, const QString& artist, const QString& title);

    Value value;
};

inline size_t qHash(MusicSearchProvider p, size_t seed = 0) noexcept { return qHash(p.rawValue(), seed); }

}  // namespace marovelle
