#include "library/model/AudioFormat.h"

#include "text/TextLookup.h"

namespace marovelle {

QString AudioFormat::rawValue() const {
    switch (value) {
    case mp3: return QStringLiteral("mp3");
    case m4a: return QStringLiteral("m4a");
    case opus: return QStringLiteral("opus");
    case flac: return QStringLiteral("flac");
    case wav: return QStringLiteral("wav");
    }
    return {};
}

std::optional<AudioFormat> AudioFormat::fromRaw(const QString& raw) {
    for (AudioFormat f : all()) {
        if (f.rawValue() == raw)
            return f;
    }
    return std::nullopt;
}

QString AudioFormat::description() const {
    switch (value) {
    case mp3: return localizedText(QStringLiteral("Läuft überall, auch auf CDJs"));
    case m4a: return localizedText(QStringLiteral("AAC, kleiner bei gleicher Qualität"));
    case opus: return localizedText(QStringLiteral("Sehr effizient, nicht jeder Player"));
    case flac: return localizedText(QStringLiteral("Verlustfrei, große Dateien"));
    case wav: return localizedText(QStringLiteral("Unkomprimiert"));
    }
    return {};
}

QString AudioFormat::pickerLabel() const {
    return rawValue().toUpper();
}

bool AudioFormat::supportsCover() const {
    return value == mp3 || value == m4a || value == flac;
}

}  // namespace marovelle
