#pragma once

// The deterministic generator behind the benchmarks' made-up libraries.

#include <QString>
#include <QUuid>

#include <cstdint>
#include <random>

namespace marovelle::bench {

class RandomSource {
public:
    explicit RandomSource(unsigned seed) : m_rng(seed) {}

    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    bool chance(double p) { return real(0, 1) < p; }
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) { return items[size_t(integer(0, int(N) - 1))]; }

    QUuid uuid() {
        std::uniform_int_distribution<uint32_t> d;
        const uint32_t a = d(m_rng), b = d(m_rng), c = d(m_rng), e = d(m_rng);
        return QUuid(a, ushort(b), ushort((b >> 16 & 0x0FFF) | 0x4000), uchar((c & 0x3F) | 0x80), uchar(c >> 8),
                     uchar(c >> 16), uchar(c >> 24), uchar(e), uchar(e >> 8), uchar(e >> 16), uchar(e >> 24));
    }

    // `n` words of track-title German and English.
    QString words(int n) {
        static const char* const vocabulary[] = {
            "Night",  "Drive",  "Sonne",  "Herz",    "Electric", "Dream",  "Bass",   "Nacht",  "Über",   "Tanz",
            "Grüße",  "Motion", "Pulse",  "Horizon", "Lights",   "Berlin", "Café",   "Signal", "Echo",   "Wolke",
            "Deep",   "Groove", "Fieber", "Neon",    "Ström",    "Vinyl",  "Sky",    "Rhythm", "Golden", "Zeit",
            "Live",   "Remix",  "Edit",   "Club",    "Sunrise",  "Ocean",  "Stadt",  "Feuer",  "Mond",   "Traum"};
        QString s;
        for (int i = 0; i < n; ++i) {
            if (i)
                s += u' ';
            s += QString::fromUtf8(pick(vocabulary));
        }
        return s;
    }

private:
    std::mt19937_64 m_rng;
};

}  // namespace marovelle::bench
