#include "ui/kit/ShortcutHint.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace marovelle {

namespace {

bool inAlphabet(char32_t c) {
    static const std::u32string alphabet = U"⌘⇧⌥⌃↩␣←→↑↓⌫esc.,0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
    return alphabet.find(c) != std::u32string::npos;
}

qsizetype graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool horizontalSpace(QChar c) {
    return c.category() == QChar::Separator_Space || c == u'\t';
}

}  // namespace

ShortcutHint splitShortcutHint(const QString& help) {
    const ShortcutHint whole{help, std::nullopt};
    if (!help.endsWith(u')'))
        return whole;
    const qsizetype open = help.lastIndexOf(u'(', help.size() - 2);
    if (open < 0)
        return whole;
    const QString inner = help.mid(open + 1, help.size() - open - 2);
    if (inner.isEmpty() || graphemes(inner) > 8)
        return whole;
    for (char32_t c : inner.toUcs4())
        if (!inAlphabet(c))
            return whole;
    QStringView label = QStringView(help).left(open);
    while (!label.isEmpty() && horizontalSpace(label.front()))
        label = label.mid(1);
    while (!label.isEmpty() && horizontalSpace(label.back()))
        label.chop(1);
    QString shortcut = inner;
    shortcut.remove(u' ');
    return {label.toString(), shortcut};
}

}  // namespace marovelle
