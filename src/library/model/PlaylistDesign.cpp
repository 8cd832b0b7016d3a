#include "library/model/PlaylistDesign.h"

#include "library/model/UnicodeText.h"

#include <QTextBoundaryFinder>

#include "text/TextLookup.h"
#include "library/model/Coding.h"

namespace marovelle {

namespace {

QString knownOr(const std::optional<QString>& value, const QStringList& known) {
    return value && known.contains(*value) ? *value : known.first();
}

QString prefixCharacters(const QString& text, qsizetype count) {
    return firstCharacters(text, count);
}

// Labels kept in the "Playlists" table; the others live in the main table.
QString label(const QString& key, bool playlistsTable) {
    if (playlistsTable)
        return fillPlaceholders(localizedLookup(key, QStringLiteral("Playlists"), AppLanguage::current()), {});
    return localizedText(key);
}

}  // namespace

const QStringList& PlaylistDesign::palettes() {
    static const QStringList list{QStringLiteral("ocean"),  QStringLiteral("mint"),   QStringLiteral("amber"),
                                  QStringLiteral("rose"),   QStringLiteral("violet"), QStringLiteral("graphite")};
    return list;
}

const QStringList& PlaylistDesign::symbols() {
    static const QStringList list{QStringLiteral("music.note.list"), QStringLiteral("moon.stars.fill"),
                                  QStringLiteral("sun.max.fill"),    QStringLiteral("bolt.fill"),
                                  QStringLiteral("waveform"),        QStringLiteral("headphones"),
                                  QStringLiteral("sparkles"),        QStringLiteral("heart.fill")};
    return list;
}

PlaylistDesign PlaylistDesign::normalized() const {
    return {
        .style = style == QStringLiteral("symbol") ? QStringLiteral("symbol") : QStringLiteral("mosaic"),
        .palette = knownOr(palette, palettes()),
        .symbol = knownOr(symbol, symbols()),
        .subtitle = prefixCharacters(subtitle.value_or(QString()).trimmed(), subtitleLimit),
    };
}

QColor PlaylistDesign::color(bool dark) const {
    const QString p = knownOr(palette, palettes());
    if (p == u"mint")
        return QColor::fromRgbF(0.18f, 0.63f, 0.51f);
    if (p == u"amber")
        return QColor::fromRgbF(0.83f, 0.50f, 0.20f);
    if (p == u"rose")
        return QColor::fromRgbF(0.80f, 0.35f, 0.48f);
    if (p == u"violet")
        return QColor::fromRgbF(0.55f, 0.43f, 0.83f);
    if (p == u"graphite")
        return QColor::fromRgbF(0.40f, 0.47f, 0.56f);
    // The kit's accent colour.
    return dark ? QColor::fromRgbF(0.32f, 0.66f, 0.96f) : QColor::fromRgbF(0.08f, 0.38f, 0.72f);
}

QString PlaylistDesign::paletteLabel() const {
    const QString p = knownOr(palette, palettes());
    if (p == u"mint")
        return label(MV_TEXT("Minze"), true);
    if (p == u"amber")
        return label(MV_TEXT("Bernstein"), true);
    if (p == u"rose")
        return label(MV_TEXT("Rosé"), true);
    if (p == u"violet")
        return label(MV_TEXT("Violett"), false);
    if (p == u"graphite")
        return label(MV_TEXT("Graphit"), true);
    return label(MV_TEXT("Ozean"), false);
}

QString PlaylistDesign::symbolLabel() const {
    const QString s = knownOr(symbol, symbols());
    if (s == u"moon.stars.fill")
        return label(MV_TEXT("Nacht"), true);
    if (s == u"sun.max.fill")
        return label(MV_TEXT("Sonne"), false);
    if (s == u"bolt.fill")
        return label(MV_TEXT("Blitz"), false);
    if (s == u"waveform")
        return label(MV_TEXT("Wellenform"), false);
    if (s == u"headphones")
        return label(MV_TEXT("Kopfhörer"), false);
    if (s == u"sparkles")
        return label(MV_TEXT("Funkeln"), true);
    if (s == u"heart.fill")
        return label(MV_TEXT("Herz"), true);
    return label(MV_TEXT("Musik"), false);
}

PlaylistDesign PlaylistDesign::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .style = r.optional<QString>(QLatin1StringView("style")),
        .palette = r.optional<QString>(QLatin1StringView("palette")),
        .symbol = r.optional<QString>(QLatin1StringView("symbol")),
        .subtitle = r.optional<QString>(QLatin1StringView("subtitle")),
    };
}

QJsonValue PlaylistDesign::toJson() const {
    coding::Writer w;
    w.putIfPresent(QLatin1StringView("style"), style)
        .putIfPresent(QLatin1StringView("palette"), palette)
        .putIfPresent(QLatin1StringView("symbol"), symbol)
        .putIfPresent(QLatin1StringView("subtitle"), subtitle);
    return w;
}

}  // namespace marovelle
