#include "audio/output/CuePreviewPath.h"

#include "text/TextLookup.h"

namespace marovelle {

QString CuePreviewPath::name(HeadphoneRouting routing, std::optional<int> headphonePairStart,
                             const std::optional<QString>& masterDeviceName) {
    QString label;
    if (routing == HeadphoneRouting::split) {
        label = localizedText(QStringLiteral("rechts"));
    } else {
        const int p = headphonePairStart.value_or(2);
        label = localizedText(QStringLiteral("Kopfhörer ")) + QString::number(p + 1) + QLatin1Char('/') +
                QString::number(p + 2);
    }
    if (masterDeviceName && !masterDeviceName->isEmpty())
        return *masterDeviceName + QStringLiteral(" · ") + label;
    return label;
}

std::optional<CuePreviewPath> CuePreviewPath::forEngine(const Engine& engine) {
    if (!engine.running || engine.offline || !engine.voice)
        return std::nullopt;
    if (engine.routing != HeadphoneRouting::channels && engine.routing != HeadphoneRouting::split)
        return std::nullopt;
    CuePreviewPath path;
    path.voice = engine.voice;
    path.device.id = 0;
    path.device.uid = kCuePreviewOutputID;
    path.device.channels = 2;
    path.device.name = name(engine.routing, engine.headphonePairStart, engine.masterDeviceName);
    path.device.transport = engine.masterTransport.value_or(AudioTransport(AudioTransport::other));
    return path;
}

} // namespace marovelle
