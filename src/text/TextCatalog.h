#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

#include "text/TextLookup.h"

namespace marovelle {

// The string tables of both interface languages, read from a folder that holds
// "de.lproj" and "en.lproj" (the text lookup reads the built-in resources). Immutable after
// construction except for the index of rendered texts, built once on first use; safe to
// use from any thread.
class TextCatalog {
public:
    explicit TextCatalog(const QString& resourceRoot);

    bool hasBundle(AppLanguage::Value language) const;
    QString lookup(const QString& key, const QString& table, AppLanguage::Value language) const;
    QString text(const QString& key, const QStringList& arguments, AppLanguage::Value language) const;
    QString storedText(const QString& stored, AppLanguage::Value language) const;
    // Keys of one table, for checks of the tables themselves.
    QStringList keys(const QString& table, AppLanguage::Value language) const;

private:
    struct Table {
        bool readable = false;  // the file parsed as a dictionary of texts to texts
        QHash<QString, QString> entries;
    };
    struct Bundle {
        bool present = false;
        QHash<QString, Table> tables;  // by table name
    };

    const Bundle& bundle(AppLanguage::Value language) const;
    const QHash<QString, QString>& renderedTextIndex() const;

    Bundle m_de;
    Bundle m_en;
    mutable std::once_flag m_indexOnce;
    mutable QHash<QString, QString> m_renderedTextIndex;
};

}  // namespace marovelle
