#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>

#include <gtest/gtest.h>

#include "app/LanguagePickerModel.h"
#include "app/MarovelleApp.h"
#include "text/TextLookup.h"

using namespace marovelle;

namespace {

std::unique_ptr<QQuickItem> loadPicker(QQmlEngine& engine, bool compact) {
    MarovelleApp::prepareEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/LanguagePicker.qml")));
    if (component.isError())
        ADD_FAILURE() << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("compact"), compact}}));
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(object.release()));
}

bool noteVisible(QQuickItem* picker) {
    auto* note = picker->findChild<QQuickItem*>(QStringLiteral("languageNote"));
    return note && note->isVisible();
}

TEST(LanguagePicker, StoresChoiceShowsNoteAndKeepsRunningLanguage) {
    QSettings().remove(QStringLiteral("appLanguage"));
    QQmlEngine engine;
    auto picker = loadPicker(engine, true);
    ASSERT_TRUE(picker);
    auto* model = qobject_cast<LanguagePickerModel*>(picker->property("model").value<QObject*>());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->preference(), u"system");
    EXPECT_EQ(model->currentIndex(), 0);
    EXPECT_EQ(model->options().size(), 3);
    EXPECT_FALSE(noteVisible(picker.get()));  // compact: the note waits for a change

    const AppLanguage::Value before = AppLanguage::current();
    model->select(QStringLiteral("en"));
    EXPECT_TRUE(model->changed());
    EXPECT_TRUE(noteVisible(picker.get()));
    EXPECT_EQ(QSettings().value(QStringLiteral("appLanguage")).toString(), u"en");
    EXPECT_EQ(QSettings().value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("en")});
    EXPECT_EQ(AppLanguage::current(), before);
    EXPECT_EQ(model->label(), localizedText(QStringLiteral("Sprache / Language")));

    // An unknown text stores as system.
    model->select(QStringLiteral("fr"));
    EXPECT_EQ(QSettings().value(QStringLiteral("appLanguage")).toString(), u"system");
    EXPECT_FALSE(QSettings().contains(QStringLiteral("AppleLanguages")));
}

TEST(LanguagePicker, FullRowAlwaysShowsTheNote) {
    QSettings().setValue(QStringLiteral("appLanguage"), QStringLiteral("de"));
    QQmlEngine engine;
    auto picker = loadPicker(engine, false);
    ASSERT_TRUE(picker);
    auto* model = qobject_cast<LanguagePickerModel*>(picker->property("model").value<QObject*>());
    EXPECT_EQ(model->currentIndex(), 1);
    EXPECT_FALSE(model->changed());
    EXPECT_TRUE(noteVisible(picker.get()));
}

}  // namespace
