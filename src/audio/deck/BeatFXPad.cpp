#include "audio/deck/BeatFXPad.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace marovelle {

bool BeatFXPad::isValid() const {
    return kind != BeatEffects::Kind::none && std::isfinite(beats) && beats >= 0.125 && beats <= 64;
}

BeatFXPad::Pads BeatFXPad::builtIn() {
    using K = BeatEffects::Kind;
    return {{{K::flanger, 4}, {K::chorus, 8}, {K::phaser, 8}, {K::tremolo, 1}, {K::crush, 4}, {K::gate, 0.5},
             {K::autopan, 4}, {K::gate, 0.25}}};
}

std::optional<BeatFXPad::Pads> BeatFXPad::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    Pads pads;
    if (array.size() != qsizetype(pads.size()))
        return std::nullopt;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject object = array.at(i).toObject();
        const QJsonValue kind = object.value(QLatin1StringView("kind"));
        const QJsonValue beats = object.value(QLatin1StringView("beats"));
        if (!kind.isDouble() || !beats.isDouble() || kind.toDouble() != std::floor(kind.toDouble()))
            return std::nullopt;
        const auto decoded = BeatEffects::kindFromRaw(kind.toInt());
        if (!decoded)
            return std::nullopt;
        BeatFXPad& pad = pads[static_cast<std::size_t>(i)];
        pad = {*decoded, beats.toDouble()};
        if (!pad.isValid())
            return std::nullopt;
    }
    return pads;
}

QByteArray BeatFXPad::encode(const Pads& pads) {
    QJsonArray array;
    for (const BeatFXPad& pad : pads)
        array.append(QJsonObject{{QStringLiteral("kind"), static_cast<int>(pad.kind)},
                                 {QStringLiteral("beats"), pad.beats}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

}  // namespace marovelle
