#include "audio/engine/companions/DJKeymap.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include "text/TextLookup.h"

namespace marovelle {

namespace {

using Kind = DJKeyboardAction::Kind;
using A = DJKeyboardAction;
constexpr std::uint32_t shift = DJKeyboardBinding::shift;
constexpr std::uint32_t option = DJKeyboardBinding::option;
constexpr std::uint32_t command = DJKeyboardBinding::command;
constexpr std::uint32_t control = DJKeyboardBinding::control;

const QString storeKey = QStringLiteral("djKeymap");

std::vector<DJKeyboardBinding> buildDefaults() {
    std::vector<DJKeyboardBinding> table;
    QHash<QString, int> seen;
    auto add = [&](const char* key, std::uint32_t modifiers, DJKeyboardAction action, const QString& group,
                   const QString& title) {
        QString slot = action.id();
        const int n = ++seen[slot];
        if (n > 1)
            slot += QLatin1Char('#') + QString::number(n);
        table.push_back({QString::fromUtf8(key), modifiers, action, localizedText(group), title, slot, false});
    };
    auto t = [](const QString& key, const QStringList& arguments = {}) { return localizedText(key, arguments); };

    const QString desk = MV_TEXT("Arbeitsfläche");
    const QString list = MV_TEXT("Trackliste");
    const QString chosen = MV_TEXT("Gewähltes Tastatur-Deck");
    const QString direct = MV_TEXT("Deck A / B direkt");
    const QString effects = MV_TEXT("Effekte");
    const std::optional<Side> sel;

    add("t", 0, A::plain(Kind::tracklist), desk, t(MV_TEXT("Trackliste ein- oder ausblenden")));
    add("b", shift | command, A::plain(Kind::tracklist), desk, t(MV_TEXT("Trackliste ein- oder ausblenden")));
    add("f", command, A::plain(Kind::search), list, t(MV_TEXT("Trackliste öffnen und suchen")));
    add("?", 0, A::plain(Kind::help), desk, t(MV_TEXT("Tastaturbefehle anzeigen")));
    add("k", shift | command, A::plain(Kind::help), desk, t(MV_TEXT("Tastaturbefehle anzeigen")));
    add("w", shift | command, A::plain(Kind::waveform), desk, t(MV_TEXT("Wellenform-Anordnung wechseln")));
    add("p", option | command, A::plain(Kind::performance), desk, t(MV_TEXT("Leistungsanzeige")));
    add("escape", 0, A::plain(Kind::exit), desk, t(MV_TEXT("DJ-Modus beenden")));
    add("d", 0, A::plain(Kind::selectDeck), chosen, t(MV_TEXT("Tastatur-Deck A / B wechseln")));
    add("space", 0, A::onSide(Kind::play, sel), chosen, t(MV_TEXT("Play / Pause")));
    add("g", 0, A::onSide(Kind::sync, sel), chosen, t(MV_TEXT("Sync am gewählten Deck")));
    add("g", option, A::onSide(Kind::sync, sel, true), chosen, t(MV_TEXT("Takt-Lock am gewählten Deck")));
    add("h", 0, A::plain(Kind::headphones), chosen, t(MV_TEXT("Kopfhörer-Cue ein / aus")));
    add("b", 0, A::onSide(Kind::loop, sel), chosen, t(MV_TEXT("Loop mit gewählter Länge ein / aus")));
    add("j", 0, A::stepped(Kind::beatJump, -1), chosen, t(MV_TEXT("Beat Jump zurück (gewählte Weite)")));
    add("k", 0, A::stepped(Kind::beatJump, 1), chosen, t(MV_TEXT("Beat Jump vor (gewählte Weite)")));
    add("j", shift, A::stepped(Kind::scaleLoop, 0.5), chosen, t(MV_TEXT("Loop halbieren")));
    add("k", shift, A::stepped(Kind::scaleLoop, 2), chosen, t(MV_TEXT("Loop verdoppeln")));
    add("f", 0, A::onSide(Kind::memory, sel), chosen,
        t(MV_TEXT("Memory Cue setzen – läuft ein Loop, als Memory Loop")));
    add("f", shift, A::onSide(Kind::memory, sel, true), chosen, t(MV_TEXT("Memory Cue löschen, auf dem CUE liegt")));
    add("j", option, A::memoryCall(sel, -1), chosen, t(MV_TEXT("Vorigen Memory Cue aufrufen (CUE/LOOP CALL ◀)")));
    add("k", option, A::memoryCall(sel, 1), chosen, t(MV_TEXT("Nächsten Memory Cue aufrufen (CUE/LOOP CALL ▶)")));
    add("v", 0, A::plain(Kind::quantize), desk, t(MV_TEXT("Quantisierung ein / aus")));
    for (int n = 1; n <= 8; ++n) {
        const QByteArray key = QByteArray::number(n);
        const QStringList number{QString::number(n)};
        add(key.constData(), 0, A::hotCue(sel, n - 1, false), chosen, t(MV_TEXT("Hot Cue {0} setzen / abrufen"), number));
        add(key.constData(), shift, A::hotCue(sel, n - 1, true), chosen, t(MV_TEXT("Hot Cue {0} löschen"), number));
    }
    const char* deckKeys[2][8] = {{"z", "x", "a", "c", "q", "w", "e", "r"}, {"m", "n", "l", ",", "u", "i", "o", "p"}};
    for (Side side : {Side::a, Side::b}) {
        const auto& keys = deckKeys[side == Side::a ? 0 : 1];
        const QString letter = side == Side::a ? QStringLiteral("A") : QStringLiteral("B");
        add(keys[0], 0, A::onSide(Kind::play, side), direct, t(MV_TEXT("Deck {0}: Play / Pause"), {letter}));
        add(keys[1], 0, A::onSide(Kind::cue, side), direct, t(MV_TEXT("Deck {0}: Cue (halten zum Vorhören)"), {letter}));
        add(keys[2], 0, A::onSide(Kind::loop, side), direct, t(MV_TEXT("Deck {0}: Loop ein / aus"), {letter}));
        add(keys[3], 0, A::onSide(Kind::censor, side), direct, t(MV_TEXT("Deck {0}: Censor (halten)"), {letter}));
        for (int i = 0; i < 4; ++i)
            add(keys[4 + i], 0, A::hotCue(side, i, false), direct,
                t(MV_TEXT("Deck {0}: Hot Cue {1}"), {letter, QString::number(i + 1)}));
    }
    add("s", 0, A::onSide(Kind::sync, Side::b), direct, t(MV_TEXT("Sync Deck B an/aus")));
    add("s", option, A::onSide(Kind::sync, Side::b, true), direct, t(MV_TEXT("Takt-Lock Deck B")));
    add("t", shift, A::plain(Kind::transition), desk, t(MV_TEXT("Automatischer Übergang zum anderen Deck")));
    add("t", option, A::plain(Kind::rememberTransition), desk, t(MV_TEXT("Übergang merken (Lieblingsübergänge)")));
    add("left", 0, A::onSide(Kind::load, Side::a), list, t(MV_TEXT("Gewählten Titel auf Deck A laden")));
    add("right", 0, A::onSide(Kind::load, Side::b), list, t(MV_TEXT("Gewählten Titel auf Deck B laden")));
    add("return", 0, A::onSide(Kind::load, sel), list, t(MV_TEXT("Gewählten Titel aufs freie Deck laden")));
    add("up", 0, A::stepped(Kind::browse, -1), list, t(MV_TEXT("Vorherigen Titel auswählen")));
    add("down", 0, A::stepped(Kind::browse, 1), list, t(MV_TEXT("Nächsten Titel auswählen")));
    add("left", shift, A::stepped(Kind::crossfader, -0.1), direct, t(MV_TEXT("Crossfader nach links")));
    add("right", shift, A::stepped(Kind::crossfader, 0.1), direct, t(MV_TEXT("Crossfader nach rechts")));
    add("y", 0, A::onSide(Kind::beatFX, sel), effects, t(MV_TEXT("Beat FX (halten)")));
    add("y", shift, A::onSide(Kind::beatFX, sel, true), effects, t(MV_TEXT("Beat FX einrasten / lösen")));
    add("y", option, A::onSide(Kind::allFXOff, sel), effects, t(MV_TEXT("Alle FX aus")));
    add("9", 0, A::stepped(Kind::beatFXStep, -1), effects, t(MV_TEXT("Beat FX: Beatlänge kürzer")));
    add("0", 0, A::stepped(Kind::beatFXStep, 1), effects, t(MV_TEXT("Beat FX: Beatlänge länger")));
    add("9", option, A::stepped(Kind::beatFXKind, -1), effects, t(MV_TEXT("Beat FX: vorige Art")));
    add("0", option, A::stepped(Kind::beatFXKind, 1), effects, t(MV_TEXT("Beat FX: nächste Art")));
    add(".", 0, A::onSide(Kind::echo, sel), effects, t(MV_TEXT("Echo an / aus")));
    add("9", shift, A::stepped(Kind::echoStep, -1), effects, t(MV_TEXT("Echo: Beatlänge kürzer")));
    add("0", shift, A::stepped(Kind::echoStep, 1), effects, t(MV_TEXT("Echo: Beatlänge länger")));
    add("-", 0, A::onSide(Kind::echoOut, sel), effects, t(MV_TEXT("Echo-Out: verhallt im Takt und stoppt")));
    add("-", option, A::onSide(Kind::brake, sel), effects, t(MV_TEXT("Vinyl-Bremse")));
    add("-", shift, A::onSide(Kind::backspin, sel), effects, QStringLiteral("Backspin"));
    add("b", option, A::onSide(Kind::roll, sel), effects, t(MV_TEXT("Loop-Roll 1/4 (halten)")));
    return table;
}

const DJKeyboardBinding* builtIn(const QString& slot) {
    for (const DJKeyboardBinding& binding : DJKeymap::defaultBindings())
        if (binding.slot == slot)
            return &binding;
    return nullptr;
}

DJKeymap::Chord builtInChord(const QString& slot) {
    const DJKeyboardBinding* binding = builtIn(slot);
    return binding ? DJKeymap::Chord{binding->key, binding->modifiers} : DJKeymap::Chord{};
}

QHash<QString, DJKeymap::Chord> decode(const QByteArray& data) {
    QHash<QString, DJKeymap::Chord> result;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject chord = it.value().toObject();
        const QJsonValue key = chord.value(QLatin1String("key"));
        const QJsonValue modifiers = chord.value(QLatin1String("modifiers"));
        if (!it.value().isObject() || !key.isString() || !modifiers.isDouble() || modifiers.toDouble() < 0 ||
            modifiers.toDouble() != double(std::uint32_t(modifiers.toDouble())))
            return {};  // all or nothing
        result.insert(it.key(), {key.toString(), std::uint32_t(modifiers.toDouble())});
    }
    return result;
}

}  // namespace

const std::vector<DJKeyboardBinding>& DJKeymap::defaultBindings() {
    static const std::vector<DJKeyboardBinding> table = buildDefaults();
    return table;
}

bool DJKeymap::isFixed(const DJKeyboardBinding& builtIn) {
    return (builtIn.modifiers & command) || builtIn.key == QLatin1String("escape");
}

DJKeymap::DJKeymap(QSettings& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    overrides_ = decode(defaults_.value(storeKey).toByteArray());
    bindings_ = resolve();
}

std::vector<DJKeyboardBinding> DJKeymap::resolve() const {
    std::vector<DJKeyboardBinding> result = defaultBindings();
    for (DJKeyboardBinding& binding : result) {
        auto it = overrides_.find(binding.slot);
        if (it == overrides_.end())
            continue;
        binding.key = it->key;
        binding.modifiers = it->modifiers;
        binding.isCustom = true;
    }
    return result;
}

void DJKeymap::save() {
    if (overrides_.isEmpty()) {
        defaults_.remove(storeKey);
    } else {
        QJsonObject object;
        for (auto it = overrides_.begin(); it != overrides_.end(); ++it)
            object.insert(it.key(), QJsonObject{{QStringLiteral("key"), it->key},
                                                {QStringLiteral("modifiers"), double(it->modifiers)}});
        defaults_.setValue(storeKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    bindings_ = resolve();
    emit bindingsChanged();
}

void DJKeymap::takeChordFrom(const DJKeyboardBinding& holder) {
    if (builtInChord(holder.slot) == Chord{})
        overrides_.remove(holder.slot);
    else
        overrides_.insert(holder.slot, Chord{});
}

std::expected<std::optional<DJKeyboardBinding>, DJKeymap::AssignError>
DJKeymap::assign(const QString& slot, const QString& requestedKey, std::uint32_t modifiers) {
    const bool known = std::any_of(bindings_.begin(), bindings_.end(),
                                   [&](const DJKeyboardBinding& b) { return b.slot == slot; });
    const DJKeyboardBinding* original = builtIn(slot);
    if (!known || !original || isFixed(*original))
        return std::unexpected(AssignError::notEditable);

    const QString key = requestedKey.toLower();
    static const QStringList named{QStringLiteral("space"), QStringLiteral("return"), QStringLiteral("left"),
                                   QStringLiteral("right"), QStringLiteral("up"), QStringLiteral("down")};
    if (key.isEmpty() || key == QLatin1String("escape") || key == QLatin1String("\t") ||
        (modifiers & (command | control)) || (key.size() != 1 && !named.contains(key)))
        return std::unexpected(AssignError::reserved);
    modifiers &= DJKeyboardBinding::modifierMask;

    std::optional<DJKeyboardBinding> displaced;
    for (const DJKeyboardBinding& binding : bindings_) {
        if (binding.slot != slot && !binding.key.isEmpty() && binding.key == key && binding.modifiers == modifiers) {
            displaced = binding;
            takeChordFrom(binding);
            break;
        }
    }
    const Chord chord{key, modifiers};
    if (chord == Chord{original->key, original->modifiers})
        overrides_.remove(slot);
    else
        overrides_.insert(slot, chord);
    save();
    return displaced;
}

void DJKeymap::unbind(const QString& slot) {
    const bool known = std::any_of(bindings_.begin(), bindings_.end(),
                                   [&](const DJKeyboardBinding& b) { return b.slot == slot; });
    const DJKeyboardBinding* original = builtIn(slot);
    if (!known || !original || isFixed(*original))
        return;
    takeChordFrom(*original);
    save();
}

void DJKeymap::reset(const std::optional<QString>& slot) {
    if (!slot) {
        overrides_.clear();
        save();
        return;
    }
    overrides_.remove(*slot);
    const Chord chord = builtInChord(*slot);
    bindings_ = resolve();
    for (const DJKeyboardBinding& binding : bindings_)
        if (binding.slot != *slot && !binding.key.isEmpty() && binding.key == chord.key &&
            binding.modifiers == chord.modifiers)
            takeChordFrom(binding);
    save();
}

const DJKeyboardBinding* DJKeymap::find(const QString& key, std::uint32_t modifiers) const {
    modifiers &= DJKeyboardBinding::modifierMask;
    if (key == QLatin1String("?"))
        modifiers &= ~shift;
    for (const DJKeyboardBinding& binding : bindings_)
        if (!binding.key.isEmpty() && binding.key == key && binding.modifiers == modifiers)
            return &binding;
    return nullptr;
}

std::optional<QString> DJKeymap::shortcutText(const DJKeyboardAction& action, const QString& separator) const {
    QStringList texts;
    for (const DJKeyboardBinding& binding : bindings_)
        if (binding.action == action && !binding.key.isEmpty())
            texts << binding.chordText();
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(separator);
}

QString DJKeymap::keyName(int qtKey, const QString& text, std::uint32_t scanCode) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("return");
    case Qt::Key_Space: return QStringLiteral("space");
    case Qt::Key_Escape: return QStringLiteral("escape");
    case Qt::Key_Left: return QStringLiteral("left");
    case Qt::Key_Right: return QStringLiteral("right");
    case Qt::Key_Down: return QStringLiteral("down");
    case Qt::Key_Up: return QStringLiteral("up");
    default: break;
    }
    if (text == QLatin1String("?"))
        return text;
    // The key's own character without modifiers: letters and digits by the key, the digit row
    // by its position (X11 key codes 10 to 19, so shift + 1 stays "1" on any layout), the rest
    // as typed with the US layout's shifted symbols folded back.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar('a' + (qtKey - Qt::Key_A)));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return QString(QChar('0' + (qtKey - Qt::Key_0)));
    if (scanCode >= 10 && scanCode <= 19)
        return QString(QChar(scanCode == 19 ? '0' : char('1' + (scanCode - 10))));
    static const QHash<QChar, QChar> unshifted{
        {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'}, {'*', '8'},
        {'(', '9'}, {')', '0'}, {'_', '-'}, {'+', '='}, {'<', ','}, {'>', '.'}, {':', ';'}, {'"', '\''},
        {'{', '['}, {'}', ']'}, {'|', '\\'}, {'~', '`'}};
    if (text.size() == 1) {
        auto it = unshifted.find(text.at(0));
        if (it != unshifted.end())
            return QString(*it);
    }
    return text.toLower();
}

}  // namespace marovelle
