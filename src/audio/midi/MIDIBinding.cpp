#include "audio/midi/MIDIBinding.h"

#include "text/TextLookup.h"

#include <QJsonObject>

namespace marovelle {

QString MIDIBinding::label() const {
    return localizedText(QStringLiteral("{0} {1} · Kanal {2}"),
                         {kind == Kind::note ? QStringLiteral("Note") : QStringLiteral("CC"), QString::number(number),
                          QString::number(channel + 1)});
}

std::optional<MIDIBinding> MIDIBinding::fromJson(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    const QJsonValue channel = o.value(QStringLiteral("channel"));
    const QJsonValue number = o.value(QStringLiteral("number"));
    const auto byte = [](const QJsonValue& n) -> std::optional<std::uint8_t> {
        if (!n.isDouble())
            return std::nullopt;
        const double d = n.toDouble();
        if (d != double(qint64(d)) || d < 0 || d > 255)
            return std::nullopt;
        return std::uint8_t(d);
    };
    const auto c = byte(channel);
    const auto n = byte(number);
    if (!v.isObject() || !c || !n)
        return std::nullopt;
    if (kind == QJsonValue(QStringLiteral("note")))
        return MIDIBinding{Kind::note, *c, *n};
    if (kind == QJsonValue(QStringLiteral("cc")))
        return MIDIBinding{Kind::cc, *c, *n};
    return std::nullopt;
}

QJsonValue MIDIBinding::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kind == Kind::note ? QStringLiteral("note") : QStringLiteral("cc"));
    o.insert(QStringLiteral("channel"), int(channel));
    o.insert(QStringLiteral("number"), int(number));
    return o;
}

}  // namespace marovelle
