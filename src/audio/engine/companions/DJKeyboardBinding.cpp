#include "audio/engine/companions/DJKeyboardBinding.h"

#include "text/TextLookup.h"

namespace marovelle {

QString DJKeyboardBinding::chordText() const {
    if (key.isEmpty())
        return QStringLiteral("–");
    QString text;
    if (modifiers & control)
        text += QStringLiteral("⌃");
    if (modifiers & option)
        text += QStringLiteral("⌥");
    if (modifiers & shift)
        text += QStringLiteral("⇧");
    if (modifiers & command)
        text += QStringLiteral("⌘");
    if (key == QLatin1String("space"))
        text += localizedText(QStringLiteral("Leertaste"));
    else if (key == QLatin1String("return"))
        text += QStringLiteral("↩");
    else if (key == QLatin1String("escape"))
        text += QStringLiteral("esc");
    else if (key == QLatin1String("left"))
        text += QStringLiteral("←");
    else if (key == QLatin1String("right"))
        text += QStringLiteral("→");
    else if (key == QLatin1String("up"))
        text += QStringLiteral("↑");
    else if (key == QLatin1String("down"))
        text += QStringLiteral("↓");
    else
        text += key.toUpper();
    return text;
}

}  // namespace marovelle
