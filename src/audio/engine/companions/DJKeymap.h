#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "audio/engine/companions/DJKeyboardBinding.h"

class QSettings;

namespace marovelle {

// The DJ keyboard map: the built-in bindings with the user's chords laid over them, kept in
// the settings under "djKeymap". Main thread only.
class DJKeymap : public QObject {
    Q_OBJECT

public:
    struct Chord {
        QString key;
        std::uint32_t modifiers = 0;
        bool operator==(const Chord&) const = default;
    };

    enum class AssignError { reserved, notEditable };

    explicit DJKeymap(QSettings& defaults, QObject* parent = nullptr);

    const std::vector<DJKeyboardBinding>& bindings() const { return bindings_; }
    const QHash<QString, Chord>& overrides() const { return overrides_; }

    // Gives the chord to `slot`; a binding that held it loses its chord and is returned as it was.
    std::expected<std::optional<DJKeyboardBinding>, AssignError> assign(const QString& slot, const QString& key,
                                                                        std::uint32_t modifiers);
    void unbind(const QString& slot);
    // No slot: the whole built-in map.
    void reset(const std::optional<QString>& slot = std::nullopt);

    // The first binding for a key name and modifiers; "?" is looked up without shift.
    const DJKeyboardBinding* find(const QString& key, std::uint32_t modifiers) const;
    // The chord texts of every bound binding of `action`, joined; none when it has no key.
    std::optional<QString> shortcutText(const DJKeyboardAction& action, const QString& separator) const;

    // The key name of a key press: `qtKey` a Qt::Key, `text` the characters it typed,
    // `scanCode` the native key code (0 when unknown).
    static QString keyName(int qtKey, const QString& text, std::uint32_t scanCode = 0);

    static const std::vector<DJKeyboardBinding>& defaultBindings();
    static bool isFixed(const DJKeyboardBinding& builtIn);

signals:
    void bindingsChanged();

private:
    std::vector<DJKeyboardBinding> resolve() const;
    void save();
    void takeChordFrom(const DJKeyboardBinding& holder);

    QSettings& defaults_;
    QHash<QString, Chord> overrides_;
    std::vector<DJKeyboardBinding> bindings_;
};

}  // namespace marovelle
