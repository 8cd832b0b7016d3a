#include "app/KeyboardShortcutsModel.h"

#include <QKeySequence>
#include <QVariantMap>

#include "app/MenuModel.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

// Titles that open something end in " …"; a list of keys does not need the hint.
QString plainTitle(QString title) {
    if (title.endsWith(QStringLiteral(" …")))
        title.chop(2);
    return title;
}

void collect(const QVariantList& items, QVariantList& out) {
    for (const QVariant& v : items) {
        const QVariantMap item = v.toMap();
        const QString kind = item.value(QStringLiteral("kind")).toString();
        if (kind == u"submenu") {
            collect(item.value(QStringLiteral("items")).toList(), out);
            continue;
        }
        const QString shortcut = item.value(QStringLiteral("shortcut")).toString();
        if (kind == u"separator" || shortcut.isEmpty())
            continue;
        out << QVariantMap{{QStringLiteral("title"), plainTitle(item.value(QStringLiteral("title")).toString())},
                           {QStringLiteral("keys"), KeyboardShortcutsModel::keysText(shortcut)}};
    }
}

}  // namespace

KeyboardShortcutsModel::KeyboardShortcutsModel(MenuModel* menu, QObject* parent) : QObject(parent), m_menu(menu) {
    if (m_menu)
        connect(m_menu, &MenuModel::changed, this, &KeyboardShortcutsModel::sectionsChanged);
}

QString KeyboardShortcutsModel::heading() const {
    return localizedText(QStringLiteral("Tastaturbefehle"));
}

QString KeyboardShortcutsModel::emptyText() const {
    return localizedText(QStringLiteral("Keine Tastaturbefehle verfügbar."));
}

QString KeyboardShortcutsModel::keysText(const QString& portable) {
    return QKeySequence(portable, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

QVariantList KeyboardShortcutsModel::sections() const {
    QVariantList out;
    if (!m_menu)
        return out;
    for (const QVariant& v : m_menu->menus()) {
        const QVariantMap menu = v.toMap();
        QVariantList entries;
        collect(menu.value(QStringLiteral("items")).toList(), entries);
        if (entries.isEmpty())
            continue;
        out << QVariantMap{{QStringLiteral("title"), menu.value(QStringLiteral("title"))},
                           {QStringLiteral("entries"), entries}};
    }
    return out;
}

}  // namespace marovelle
