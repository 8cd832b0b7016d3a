// Every German text the program looks up stands in both built-in tables: the English
// table translates it, the German one lets stored texts be recognised in either language.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "text/TextCatalog.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

QString unescape(const QString& literal) {
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] == u'\\' && i + 1 < literal.size()) {
            const QChar e = literal[++i];
            out.append(e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e);
        } else {
            out.append(literal[i]);
        }
    }
    return out;
}

QSet<QString> keysUsedInSources() {
    static const QRegularExpression pattern(QStringLiteral(
        R"re((?:localizedText\(\s*QStringLiteral\(|MV_TEXT\()\s*"((?:[^"\\]|\\.)*)"\s*\))re"));
    QSet<QString> keys;
    QDirIterator it(test::sourcePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        auto matches = pattern.globalMatch(text);
        while (matches.hasNext())
            keys.insert(unescape(matches.next().captured(1)));
    }
    keys.remove(QStringLiteral("key"));  // the marker macro's own definition
    return keys;
}

TEST(StringTables, EveryKeyInTheCodeHasBothLanguages) {
    const TextCatalog catalog(test::sourcePath(QStringLiteral("resources")));
    const QStringList deKeys = catalog.keys(QStringLiteral("Localizable"), AppLanguage::de);
    const QStringList enKeys = catalog.keys(QStringLiteral("Localizable"), AppLanguage::en);
    ASSERT_FALSE(deKeys.isEmpty()) << "resources/de.lproj/Localizable.strings does not parse";
    ASSERT_FALSE(enKeys.isEmpty()) << "resources/en.lproj/Localizable.strings does not parse";
    const QSet<QString> de(deKeys.begin(), deKeys.end());
    const QSet<QString> en(enKeys.begin(), enKeys.end());
    QStringList missingDe, missingEn;
    for (const QString& key : keysUsedInSources()) {
        if (!en.contains(key))
            missingEn << key;
        if (!de.contains(key))
            missingDe << key;
    }
    missingDe.sort();
    missingEn.sort();
    EXPECT_TRUE(missingEn.isEmpty()) << "not in en.lproj: " << missingEn.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(missingDe.isEmpty()) << "not in de.lproj (scripts/sync-texts adds them): "
                                     << missingDe.join(QStringLiteral(" | ")).toStdString();
}

TEST(StringTables, AllTablesParse) {
    for (const char* lang : {"de", "en"}) {
        for (const char* table : {"Localizable", "Account", "Invites", "Playlists", "ModeSwitch"}) {
            QFile f(test::sourcePath(QStringLiteral("resources/%1.lproj/%2.strings").arg(lang, table)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << lang << "/" << table;
        }
    }
    const TextCatalog catalog(test::sourcePath(QStringLiteral("resources")));
    // A table that fails to parse reads as empty; its keys would then be missing above.
    EXPECT_EQ(catalog.text(QStringLiteral("Systemsprache"), {}, AppLanguage::en), u"System language");
}

}  // namespace
