#include "b2b/protocol/B2BPointerMessage.h"

#include "b2b/protocol/B2BCoding.h"

namespace marovelle {

const QSet<QString>& B2BPointerMessage::Point::regions() {
    static const QSet<QString> names{QStringLiteral("deckA"), QStringLiteral("deckB"), QStringLiteral("mixer"),
                                     QStringLiteral("waveA"), QStringLiteral("waveB")};
    return names;
}

const QSet<QString>& B2BPointerMessage::Point::layouts() {
    static const QSet<QString> names{QStringLiteral("basic"), QStringLiteral("pro")};
    return names;
}

bool B2BPointerMessage::Point::isValid() const {
    return regions().contains(region) && b2bcoding::inRange(x, 0, 1) && b2bcoding::inRange(y, 0, 1) &&
           layouts().contains(layout);
}

namespace {

// Half-open like the view's own hit testing: the maximum edges are outside.
bool frameContains(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

}  // namespace

std::optional<QPointF> B2BPointerMessage::Point::location(const std::map<QString, QRectF>& frames,
                                                          const QString& localLayout) const {
    if (!isValid() || layout != localLayout)
        return std::nullopt;
    const auto frame = frames.find(region);
    if (frame == frames.end())
        return std::nullopt;
    const QRectF r = frame->second.normalized();
    if (!(r.width() > 1 && r.height() > 1))
        return std::nullopt;
    const QPointF at(r.left() + x * r.width(), r.top() + y * r.height());
    if (const auto hidden = frames.find(QStringLiteral("private")); hidden != frames.end() &&
                                                                     frameContains(hidden->second.normalized(), at))
        return std::nullopt;
    return at;
}

B2BPointerMessage::Point B2BPointerMessage::Point::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    Point p;
    p.region = r.required<QString>(QLatin1StringView("region"));
    p.x = r.required<double>(QLatin1StringView("x"));
    p.y = r.required<double>(QLatin1StringView("y"));
    p.click = r.required<bool>(QLatin1StringView("click"));
    p.layout = r.required<QString>(QLatin1StringView("layout"));
    return p;
}

QJsonValue B2BPointerMessage::Point::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("region"), region)
        .putRaw(QLatin1StringView("x"), b2bcoding::number(x))
        .putRaw(QLatin1StringView("y"), b2bcoding::number(y))
        .put(QLatin1StringView("click"), click)
        .put(QLatin1StringView("layout"), layout);
}

B2BPointerMessage B2BPointerMessage::fromJson(const QJsonValue& v, const B2BExactNumbers& at) {
    const coding::Reader r(v);
    B2BPointerMessage m;
    m.epoch = r.required<QUuid>(QLatin1StringView("epoch"));
    m.sequence = at.requiredUInt64(r, QLatin1StringView("sequence"));
    m.point = r.optional<Point>(QLatin1StringView("point"));
    return m;
}

QJsonValue B2BPointerMessage::toJson(const B2BExactNumbers& at) const {
    coding::Writer w;
    at.putUInt64(w.put(QLatin1StringView("epoch"), epoch), QLatin1StringView("sequence"), sequence);
    if (point)
        w.putRaw(QLatin1StringView("point"), point->toJson());
    return w;
}

}  // namespace marovelle
