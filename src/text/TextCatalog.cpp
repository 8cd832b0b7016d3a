#include "text/TextCatalog.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include "text/StringsFile.h"

namespace marovelle {

namespace {

const QString kLocalizable = QStringLiteral("Localizable");

}  // namespace

TextCatalog::TextCatalog(const QString& resourceRoot) {
    for (auto [language, target] : {std::pair{AppLanguage::de, &m_de}, std::pair{AppLanguage::en, &m_en}}) {
        const QDir folder(QDir(resourceRoot).filePath(AppLanguage::code(language) + QStringLiteral(".lproj")));
        if (!folder.exists())
            continue;
        target->present = true;
        const auto files = folder.entryInfoList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name);
        for (const QFileInfo& info : files) {
            Table table;
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly)) {
                if (auto parsed = parseStringsFile(f.readAll())) {
                    table.readable = true;
                    table.entries = std::move(*parsed);
                }
            }
            target->tables.insert(info.completeBaseName(), std::move(table));
        }
    }
}

const TextCatalog::Bundle& TextCatalog::bundle(AppLanguage::Value language) const {
    return language == AppLanguage::en ? m_en : m_de;
}

bool TextCatalog::hasBundle(AppLanguage::Value language) const {
    return language != AppLanguage::system && bundle(language).present;
}

QString TextCatalog::lookup(const QString& key, const QString& table, AppLanguage::Value language) const {
    if (!hasBundle(language))
        return key;
    const Bundle& b = bundle(language);
    const auto t = b.tables.constFind(table);
    if (t == b.tables.cend())
        return key;
    const auto e = t->entries.constFind(key);
    return e == t->entries.cend() ? key : *e;
}

QString TextCatalog::text(const QString& key, const QStringList& arguments, AppLanguage::Value language) const {
    QString effectiveKey = key;
    if (!arguments.isEmpty() && arguments.first() == u"1") {
        const QString singular = key + QStringLiteral("#one");
        if (lookup(singular, kLocalizable, language) != singular)
            effectiveKey = singular;
    }
    return fillPlaceholders(lookup(effectiveKey, kLocalizable, language), arguments);
}

QStringList TextCatalog::keys(const QString& table, AppLanguage::Value language) const {
    if (!hasBundle(language))
        return {};
    const auto t = bundle(language).tables.constFind(table);
    return t == bundle(language).tables.cend() ? QStringList() : t->entries.keys();
}

const QHash<QString, QString>& TextCatalog::renderedTextIndex() const {
    std::call_once(m_indexOnce, [this] {
        for (AppLanguage::Value language : {AppLanguage::de, AppLanguage::en}) {
            if (!hasBundle(language))
                continue;
            const Bundle& b = bundle(language);
            const auto t = b.tables.constFind(kLocalizable);
            if (t == b.tables.cend() || !t->readable)
                continue;
            QStringList keys = t->entries.keys();
            std::sort(keys.begin(), keys.end());
            // Where several keys render alike the last in sort order wins, and English
            // entries replace German ones.
            for (const QString& key : keys) {
                if (key.contains(u'{') || key.endsWith(QStringLiteral("#one")))
                    continue;
                m_renderedTextIndex.insert(t->entries.value(key), key);
            }
        }
    });
    return m_renderedTextIndex;
}

QString TextCatalog::storedText(const QString& stored, AppLanguage::Value language) const {
    const auto& index = renderedTextIndex();
    if (const auto it = index.constFind(stored); it != index.cend())
        return lookup(*it, kLocalizable, language);

    static const QString templates[] = {QStringLiteral("Kopieren fehlgeschlagen: {0}"),
                                        QStringLiteral("Import fehlgeschlagen (Code {0}).")};
    for (const QString& tmpl : templates) {
        for (AppLanguage::Value candidate : {AppLanguage::de, AppLanguage::en}) {
            const QString rendered = lookup(tmpl, kLocalizable, candidate);
            const QStringList parts = rendered.split(QStringLiteral("{0}"));
            if (parts.size() != 2)
                continue;
            const QString& head = parts[0];
            const QString& tail = parts[1];
            if (stored.startsWith(head) && stored.endsWith(tail) && stored.size() >= head.size() + tail.size()) {
                const QString value = stored.mid(head.size(), stored.size() - head.size() - tail.size());
                return fillPlaceholders(lookup(tmpl, kLocalizable, language), {value});
            }
        }
    }
    return stored;
}

}  // namespace marovelle
