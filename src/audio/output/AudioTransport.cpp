#include "audio/output/AudioTransport.h"

#include <array>

#include "text/TextLookup.h"
#include "platform/audio/AudioHardware.h"

namespace marovelle {

namespace {

const std::array<const char*, 8> kRaw = {"builtIn", "usb", "bluetooth", "thunderbolt",
                                         "display", "airPlay", "virtual", "other"};

}  // namespace

std::optional<AudioTransport> AudioTransport::fromRaw(const QString& raw) {
    for (std::size_t i = 0; i < kRaw.size(); ++i)
        if (raw == QLatin1String(kRaw[i]))
            return AudioTransport(Value(i));
    return std::nullopt;
}

AudioTransport AudioTransport::fromCoreAudio(std::uint32_t code) {
    using H = AudioHardware;
    switch (code) {
    case H::transportCode("bltn"):
        return builtIn;
    case H::transportCode("usb "):
        return usb;
    case H::transportCode("blue"):
    case H::transportCode("blea"):
        return bluetooth;
    case H::transportCode("thun"):
    case H::transportCode("1394"):
    case H::transportCode("pci "):
        return thunderbolt;
    case H::transportCode("dprt"):
    case H::transportCode("hdmi"):
        return display;
    case H::transportCode("airp"):
        return airPlay;
    case H::transportCode("virt"):
    case H::transportCode("grup"):
        return virtual_;
    default:
        return other;
    }
}

QString AudioTransport::rawValue() const {
    return QLatin1String(kRaw[std::size_t(value_)]);
}

QString AudioTransport::label() const {
    switch (value_) {
    case builtIn:
        return localizedText(QStringLiteral("Eingebaut"));
    case usb:
        return QStringLiteral("USB");
    case bluetooth:
        return QStringLiteral("Bluetooth");
    case thunderbolt:
        return QStringLiteral("Thunderbolt");
    case display:
        return localizedText(QStringLiteral("Bildschirm"));
    case airPlay:
        return QStringLiteral("AirPlay");
    case virtual_:
        return localizedText(QStringLiteral("Virtuell"));
    case other:
        break;
    }
    return QStringLiteral("Audio");
}

}  // namespace marovelle
