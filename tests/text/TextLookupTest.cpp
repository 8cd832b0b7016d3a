#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include "text/StringsFile.h"
#include "text/TextCatalog.h"
#include "text/TextLookup.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

struct ResolveCase {
    AppLanguage::Value setting;
    QStringList preferred;
    AppLanguage::Value expected;
};

TEST(AppLanguage, ResolvesSettingAndPreferredLanguages) {
    const ResolveCase cases[] = {
        {AppLanguage::de, {QStringLiteral("en-US")}, AppLanguage::de},
        {AppLanguage::en, {QStringLiteral("de-DE")}, AppLanguage::en},
        {AppLanguage::system, {QStringLiteral("fr-FR"), QStringLiteral("de-DE"), QStringLiteral("en-US")}, AppLanguage::de},
        {AppLanguage::system, {QStringLiteral("fr-FR")}, AppLanguage::en},
        {AppLanguage::system, {}, AppLanguage::en},
        {AppLanguage::system, {QStringLiteral("de_CH")}, AppLanguage::de},
        {AppLanguage::system, {QStringLiteral("de-AT")}, AppLanguage::de},
        {AppLanguage::system, {QStringLiteral("DE"), QStringLiteral("fr")}, AppLanguage::en},
        {AppLanguage::system, {QStringLiteral("-_"), QStringLiteral("_de")}, AppLanguage::de},
        {AppLanguage::system, {QStringLiteral("en-GB"), QStringLiteral("de")}, AppLanguage::en},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLanguage::resolve(c.setting, c.preferred), c.expected) << c.preferred.join(u',').toStdString();
}

TEST(AppLanguage, RawValuesAndTitles) {
    EXPECT_EQ(AppLanguage::fromRaw(QStringLiteral("fr")), AppLanguage::system);
    EXPECT_EQ(AppLanguage::fromRaw(QStringLiteral("DE")), AppLanguage::system);
    EXPECT_EQ(AppLanguage::fromRaw(QStringLiteral("en")), AppLanguage::en);
    EXPECT_EQ(AppLanguage::title(AppLanguage::de), u"Deutsch");
    EXPECT_EQ(AppLanguage::title(AppLanguage::en), u"English");
    EXPECT_EQ(AppLanguage::title(AppLanguage::system), u"Systemsprache");
    EXPECT_EQ(AppLanguage::locale(AppLanguage::de).name(), u"de_DE");
    EXPECT_EQ(AppLanguage::locale(AppLanguage::en).name(), u"en_US");
}

TEST(AppLanguage, EnvironmentOverridesStoredSettingEvenWhenInvalid) {
    QSettings().setValue(QStringLiteral("appLanguage"), QStringLiteral("de"));
    qputenv("MAROVELLE_LANGUAGE", "fr");
    EXPECT_EQ(AppLanguage::launchSetting(), AppLanguage::system);
    qunsetenv("MAROVELLE_LANGUAGE");
    EXPECT_EQ(AppLanguage::launchSetting(), AppLanguage::de);
    qputenv("MAROVELLE_LANGUAGE", "de");
}

TEST(AppLanguage, StoreWritesPreferredLanguagesOnlyForAFixedLanguage) {
    QSettings settings;
    AppLanguage::store(AppLanguage::en, settings);
    EXPECT_EQ(settings.value(QStringLiteral("appLanguage")).toString(), u"en");
    EXPECT_EQ(settings.value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("en")});
    AppLanguage::store(AppLanguage::system, settings);
    EXPECT_EQ(settings.value(QStringLiteral("appLanguage")).toString(), u"system");
    EXPECT_FALSE(settings.contains(QStringLiteral("AppleLanguages")));
}

TEST(TextLookup, FillPlaceholders) {
    const QStringList two{QStringLiteral("A"), QStringLiteral("B")};
    struct Case {
        const char* text;
        QStringList args;
        const char* expected;
    } cases[] = {
        {"{1} vor {0}", two, "B vor A"},
        {"{0}{0}{2}", two, "AA{2}"},
        {"{0} und {1}", {}, "{0} und {1}"},
        {"{x} {0a} {} { 0} {0}", two, "{x} {0a} {} { 0} A"},
        {"{99999999999999999999999} {0}", two, "{99999999999999999999999} A"},
        {"{{0}}", two, "{A}"},
        {"{0}", {QStringLiteral("{0}")}, "{0}"},
        {"{0} {1}", {QStringLiteral("{1}"), QStringLiteral("x")}, "{1} x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillPlaceholders(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.expected)) << c.text;
}

TEST(StringsFile, ParsesEntriesCommentsAndEscapes) {
    auto t = parseStringsFile(
        "/* head */\n\"a\" = \"b\";\n// line\n\"quote \\\" x\" = \"line\\nnext \\u00FC\";\nword = other;\n\"self\";\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->value(QStringLiteral("a")), u"b");
    EXPECT_EQ(t->value(QStringLiteral("quote \" x")), QStringLiteral("line\nnext ü"));
    EXPECT_EQ(t->value(QStringLiteral("word")), u"other");
    EXPECT_EQ(t->value(QStringLiteral("self")), u"self");
    EXPECT_FALSE(parseStringsFile("\"a\" = \"b\""));      // no semicolon
    EXPECT_FALSE(parseStringsFile("\"a\" = \"b;"));       // open quote
    EXPECT_FALSE(parseStringsFile("/* open"));
    EXPECT_TRUE(parseStringsFile("{ \"a\" = \"b\"; }"));
}

// A catalog over tables written for the test.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = test::tempRoot() + QStringLiteral("/catalog-") +
               QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir().mkpath(root + QStringLiteral("/de.lproj"));
        QDir().mkpath(root + QStringLiteral("/en.lproj"));
        write(QStringLiteral("de.lproj/Localizable.strings"),
              "\"Titel\" = \"Titel\";\n"
              "\"{0} Titel\" = \"{0} Titel\";\n"
              "\"{0} Titel#one\" = \"Ein Titel\";\n"
              "\"Kopieren fehlgeschlagen: {0}\" = \"Kopieren fehlgeschlagen: {0}\";\n"
              "\"Import fehlgeschlagen (Code {0}).\" = \"Import fehlgeschlagen (Code {0}).\";\n"
              "\"Fertig\" = \"Fertig\";\n");
        write(QStringLiteral("en.lproj/Localizable.strings"),
              "\"Titel\" = \"Title\";\n"
              "\"{0} Titel\" = \"{0} tracks\";\n"
              "\"{0} Titel#one\" = \"One track\";\n"
              "\"Kopieren fehlgeschlagen: {0}\" = \"Copy failed: {0}\";\n"
              "\"Import fehlgeschlagen (Code {0}).\" = \"Import failed (code {0}).\";\n"
              "\"Fertig\" = \"Done\";\n"
              "\"Abgeschlossen\" = \"Done\";\n");
        write(QStringLiteral("en.lproj/Playlists.strings"), "\"Neue Playlist\" = \"New playlist\";\n");
    }
    void write(const QString& rel, const QByteArray& bytes) {
        QFile f(root + u'/' + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString root;
};

TEST_F(CatalogTest, SingularVariantAndPlaceholders) {
    const TextCatalog c(root);
    EXPECT_EQ(c.text(QStringLiteral("{0} Titel"), {QStringLiteral("1")}, AppLanguage::en), u"One track");
    EXPECT_EQ(c.text(QStringLiteral("{0} Titel"), {QStringLiteral("3")}, AppLanguage::en), u"3 tracks");
    EXPECT_EQ(c.text(QStringLiteral("{0} Titel"), {QStringLiteral("01")}, AppLanguage::en), u"01 tracks");
    EXPECT_EQ(c.text(QStringLiteral("{0} Titel"), {QStringLiteral("1.0")}, AppLanguage::de), u"1.0 Titel");
    EXPECT_EQ(c.text(QStringLiteral("{0} Titel"), {QStringLiteral("1")}, AppLanguage::de), u"Ein Titel");
    // No singular entry: the ordinary one.
    EXPECT_EQ(c.text(QStringLiteral("Titel"), {QStringLiteral("1")}, AppLanguage::en), u"Title");
    // A key no table holds shows the German key.
    EXPECT_EQ(c.text(QStringLiteral("Unbekannt {0}"), {QStringLiteral("x")}, AppLanguage::en), u"Unbekannt x");
    EXPECT_EQ(c.lookup(QStringLiteral("Neue Playlist"), QStringLiteral("Playlists"), AppLanguage::en), u"New playlist");
    EXPECT_EQ(c.lookup(QStringLiteral("Neue Playlist"), QStringLiteral("Localizable"), AppLanguage::en), u"Neue Playlist");
}

TEST_F(CatalogTest, StoredTexts) {
    const TextCatalog c(root);
    EXPECT_EQ(c.storedText(QStringLiteral("Fertig"), AppLanguage::en), u"Done");
    // Two keys render alike in English: the last key in sort order wins.
    EXPECT_EQ(c.storedText(QStringLiteral("Done"), AppLanguage::de), u"Fertig");
    EXPECT_EQ(c.storedText(QStringLiteral("Kopieren fehlgeschlagen: Datei weg"), AppLanguage::en), u"Copy failed: Datei weg");
    EXPECT_EQ(c.storedText(QStringLiteral("Copy failed: disk full"), AppLanguage::de), u"Kopieren fehlgeschlagen: disk full");
    EXPECT_EQ(c.storedText(QStringLiteral("Kopieren fehlgeschlagen: "), AppLanguage::en), u"Copy failed: ");
    EXPECT_EQ(c.storedText(QStringLiteral("Import fehlgeschlagen (Code 69)."), AppLanguage::en), u"Import failed (code 69).");
    EXPECT_EQ(c.storedText(QStringLiteral("Etwas ganz anderes"), AppLanguage::en), u"Etwas ganz anderes");
}

TEST_F(CatalogTest, MissingLanguageFolderAndUnreadableTable) {
    QDir(root + QStringLiteral("/en.lproj")).removeRecursively();
    write(QStringLiteral("de.lproj/Localizable.strings"), "\"Fertig\" = ");
    const TextCatalog c(root);
    EXPECT_FALSE(c.hasBundle(AppLanguage::en));
    EXPECT_EQ(c.text(QStringLiteral("Titel"), {}, AppLanguage::en), u"Titel");
    EXPECT_EQ(c.storedText(QStringLiteral("Fertig"), AppLanguage::en), u"Fertig");
    // Templates still render from their keys when no table holds them.
    EXPECT_EQ(c.storedText(QStringLiteral("Kopieren fehlgeschlagen: x"), AppLanguage::en), u"Kopieren fehlgeschlagen: x");
}

TEST(TextLookup, BuiltInTablesAreReadable) {
    const TextCatalog c(QStringLiteral(":/strings"));
    ASSERT_TRUE(c.hasBundle(AppLanguage::de));
    ASSERT_TRUE(c.hasBundle(AppLanguage::en));
    EXPECT_EQ(localizedText(QStringLiteral("Systemsprache"), {}, AppLanguage::en), u"System language");
    EXPECT_EQ(localizedText(QStringLiteral("Systemsprache")), u"Systemsprache");
}

}  // namespace
