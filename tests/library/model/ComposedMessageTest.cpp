#include <gtest/gtest.h>

#include "library/model/ComposedMessage.h"

namespace marovelle {
namespace {

TEST(ComposedMessage, PlaceholdersCountValuesInTheOrderTheyAreAppended) {
    ComposedMessage m(32, 2);
    m.literal(QStringLiteral("Von "))
        .appendLocalizedStringArgument(QStringLiteral("A"))
        .literal(QStringLiteral(" nach "))
        .appendLocalizedIntArgument(-5)
        .appendLocalizedIntArgument(1000)
        .appendLocalizedByteArgument(255);
    EXPECT_EQ(m.key(), QStringLiteral("Von {0} nach {1}{2}{3}"));
    EXPECT_EQ(m.arguments(), (QStringList{QStringLiteral("A"), QStringLiteral("-5"), QStringLiteral("1000"),
                                          QStringLiteral("255")}));
    EXPECT_EQ(m.finish(), QStringLiteral("Von A nach -51000255"));
}

TEST(ComposedMessage, SingularEntryIsUsedForOne) {
    // The German table holds the singular of the missing-files notice.
    const auto notice = [](qint64 n) {
        return ComposedMessage()
            .appendLocalizedIntArgument(n)
            .literal(QStringLiteral(" Titel liegen nicht mehr an ihrem Ort. Sie bleiben mit Cues, Raster und Playlists erhalten."))
            .finish();
    };
    EXPECT_EQ(notice(2), QStringLiteral("2 Titel liegen nicht mehr an ihrem Ort. Sie bleiben mit Cues, Raster und "
                                        "Playlists erhalten."));
    EXPECT_EQ(notice(1), QStringLiteral("1 Titel liegt nicht mehr an seinem Ort. Er bleibt mit Cues, Raster und "
                                        "Playlists erhalten."));
}

}  // namespace
}  // namespace marovelle
