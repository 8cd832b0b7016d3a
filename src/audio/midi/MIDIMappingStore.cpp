#include "audio/midi/MIDIMappingStore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace marovelle::MIDIMappingStore {

namespace {

const QString kDevices = QStringLiteral("midiDeviceMappings");
const QString kLegacy = QStringLiteral("midiMappings");
const QString kLegacyOwner = QStringLiteral("midiLegacyMappingsOwner");

std::optional<QJsonObject> object(const QVariant& stored) {
    if (!stored.isValid())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toByteArray());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Bindings that decode; a broken one is skipped.
RawBindings bindings(const QJsonValue& v) {
    RawBindings out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (const auto b = MIDIBinding::fromJson(it.value()))
            out.emplace(it.key(), *b);
    return out;
}

QJsonObject encode(const RawBindings& raw) {
    QJsonObject o;
    for (const auto& [key, binding] : raw)
        o.insert(key, binding.toJson());
    return o;
}

void writeDocument(const QJsonObject& document, QSettings& settings) {
    settings.setValue(kDevices, QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// The stored document, or an empty one; a document that is no JSON object at all is kept
// aside once before it is replaced.
QJsonObject documentForWriting(QSettings& settings) {
    const QVariant stored = settings.value(kDevices);
    if (const auto o = object(stored))
        return *o;
    if (stored.isValid())
        settings.setValue(QStringLiteral("unlesbar-") + kDevices, stored);
    return {};
}

}  // namespace

std::map<QString, RawBindings> readDeviceMappings(QSettings& settings) {
    std::map<QString, RawBindings> out;
    const auto document = object(settings.value(kDevices));
    if (!document)
        return out;
    for (auto it = document->begin(); it != document->end(); ++it)
        out.emplace(it.key(), bindings(it.value()));
    return out;
}

void writeDevice(const QString& deviceID, const MIDIBindings& mappings, QSettings& settings) {
    RawBindings raw;
    for (const auto& [control, binding] : mappings)
        raw.emplace(djcontrol::rawValue(control), binding);
    QJsonObject document = documentForWriting(settings);
    document.insert(deviceID, encode(raw));
    writeDocument(document, settings);
}

MIDIBindings loadMappings(const QString& deviceID, QSettings& settings) {
    const auto document = object(settings.value(kDevices));
    RawBindings entry;
    if (document && document->contains(deviceID)) {
        entry = bindings(document->value(deviceID));
    } else if (!settings.value(kLegacyOwner).isValid()) {
        if (const auto legacy = object(settings.value(kLegacy))) {
            entry = bindings(*legacy);
            QJsonObject updated = documentForWriting(settings);
            updated.insert(deviceID, encode(entry));
            writeDocument(updated, settings);
            settings.setValue(kLegacyOwner, deviceID);
        }
    }
    MIDIBindings result;
    for (const auto& [key, binding] : entry) {
        const auto control = djcontrol::fromRawValue(key);
        if (!control || djcontrol::isLightOnly(*control) || binding.channel > 15 || binding.number > 127)
            continue;
        result.emplace(*control, binding);
    }
    return result;
}

}  // namespace marovelle::MIDIMappingStore
