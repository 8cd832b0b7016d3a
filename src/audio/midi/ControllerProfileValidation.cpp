// The acceptance check of a decoded controller profile.
#include "audio/midi/ControllerProfile.h"

#include <algorithm>
#include <set>

#include <cmath>
#include <tuple>

namespace marovelle {

namespace {

// Empty after removing spaces and tabs at both ends (line breaks stay).
bool isBlank(const QString& text) {
    for (QChar c : text)
        if (c != u'\t' && c.category() != QChar::Separator_Space)
            return false;
    return true;
}

bool isMessageKind(std::uint8_t kind) { return kind == 144 || kind == 176; }

bool fitsEncoding(std::uint8_t kind, MIDIEncoding encoding) {
    switch (encoding) {
    case MIDIEncoding::pitchBend14: return kind == 224;
    case MIDIEncoding::button: return kind == 144 || kind == 176 || kind == 224;
    default: return kind == 176;
    }
}

bool isLightOnly(DJControl control) {
    using enum DJControl;
    return control == levelA || control == levelB || control == loadedA || control == loadedB ||
           control == deckLayerA || control == deckLayerB;
}

bool isSide(const QString& side) { return side == u"a" || side == u"b"; }

// An odd first channel up to 63 and its neighbour; judged before any addition can overflow.
bool isPair(const std::vector<int>& pair) {
    return pair.size() == 2 && pair[0] >= 1 && pair[0] <= 63 && pair[0] % 2 == 1 && pair[1] == pair[0] + 1;
}

std::optional<qint64> integer(const std::optional<QJsonValue>& value) {
    if (!value || !value->isDouble())
        return std::nullopt;
    return value->toInteger();
}

}  // namespace

bool ProfileAudio::isValid() const {
    if (deviceNames.isEmpty() || std::any_of(deviceNames.begin(), deviceNames.end(), isBlank))
        return false;
    if (!isPair(master) || !isPair(headphones))
        return false;
    for (int channel : headphones)
        if (std::find(master.begin(), master.end(), channel) != master.end())
            return false;
    return !unsupportedFromMacOS || (*unsupportedFromMacOS >= 11 && *unsupportedFromMacOS <= 99);
}

QStringList ControllerProfile::validationProblems() const {
    QStringList problems;
    if (id.isEmpty() || name.isEmpty() || match.isEmpty() || std::any_of(match.begin(), match.end(), isBlank))
        problems << QStringLiteral("Kennung, Name oder Geräteerkennung fehlt");

    using Address = std::tuple<int, int, int>;
    std::set<Address> inputs;
    for (const ProfileControl& c : controls) {
        if (!fitsEncoding(c.kind, c.encoding) || c.channel > 15 || c.number > 127 || c.controls.empty() ||
            std::any_of(c.controls.begin(), c.controls.end(), isLightOnly))
            problems << QStringLiteral("Ungültige Eingabe: ") + c.label;
        std::vector<int> numbers;
        if (c.encoding == MIDIEncoding::absolute14)
            numbers = {c.number, std::uint8_t(c.lsb.value_or(std::uint8_t(c.number + 32)))};
        else if (c.encoding == MIDIEncoding::pitchBend14)
            numbers = {0};
        else
            numbers = {c.number};
        for (int number : numbers) {
            const Address address{c.kind, c.channel, number};
            if (number > 127 || inputs.contains(address))
                problems << QStringLiteral("Doppelte oder ungültige Adresse: ") + c.label;
            else
                inputs.insert(address);
        }
        if (c.scale && (!std::isfinite(*c.scale) || *c.scale == 0))
            problems << QStringLiteral("Ungültige Schrittweite: ") + c.label;
        if (c.parameter && !std::isfinite(*c.parameter))
            problems << QStringLiteral("Ungültiger Festwert: ") + c.label;
    }

    std::set<Address> lights;
    for (const ProfileOutput& o : outputs.value_or(std::vector<ProfileOutput>{})) {
        const Address address{o.kind, o.channel, o.number};
        if (!isMessageKind(o.kind) || o.channel > 15 || o.number > 127 || (o.on && *o.on > 127) ||
            (o.off && *o.off > 127) || lights.contains(address))
            problems << QStringLiteral("Ungültige Anzeige: ") + o.label.value_or(QString());
        else
            lights.insert(address);
    }

    for (const ProfileSetupMessage& s : setup.value_or(std::vector<ProfileSetupMessage>{}))
        if (!isMessageKind(s.kind) || s.channel > 15 || s.number > 127 || s.value > 127)
            problems << QStringLiteral("Ungültige Einrichtung: ") + s.label.value_or(QString());

    for (const ProfileFXSelect& f : fxSelect.value_or(std::vector<ProfileFXSelect>{}))
        if (!isMessageKind(f.kind) || f.channel > 15 || f.number > 127 || f.value > 127 || !isSide(f.side))
            problems << QStringLiteral("Ungültige Effektwahl");

    if (heartbeat && !heartbeat->isValid())
        problems << QStringLiteral("Ungültige Verbindungspflege");

    // A layer without a number is keyed (channel, any), apart from every numbered key.
    std::set<std::pair<int, int>> layers;
    for (const ProfileDeckLayer& l : deckLayers.value_or(std::vector<ProfileDeckLayer>{})) {
        const std::pair<int, int> key{l.channel, l.number ? int(*l.number) : -1};
        if (l.kind != 144 || l.channel > 15 || (l.number && *l.number > 127) || l.layer < 1 || l.layer > 4 ||
            !isSide(l.side) || layers.contains(key))
            problems << QStringLiteral("Ungültige Deck-Ebene");
        else
            layers.insert(key);
    }

    if (const auto decks = integer(hardwareDecks); hardwareDecks && (!decks || *decks < 2 || *decks > 4))
        problems << QStringLiteral("Ungültige Deckzahl");
    if (const auto count = integer(screens); screens && (!count || *count < 0 || *count > 8))
        problems << QStringLiteral("Ungültige Bildschirmzahl");
    if (audio && !audio->isValid())
        problems << QStringLiteral("Ungültige Audio-Belegung");
    return problems;
}

}  // namespace marovelle
