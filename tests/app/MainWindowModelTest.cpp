#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/MainWindowModel.h"
#include "app/UIState.h"
#include "platform/work/ManualClock.h"

using namespace marovelle;

TEST(MainWindowModel, TheModeFlagsChooseTheStageAndDJWins) {
    const struct {
        bool dj, party;
        MainWindowModel::Mode mode;
        const char* title;
    } cases[] = {
        {false, false, MainWindowModel::Library, ""},
        {true, false, MainWindowModel::DJ, "DJ-Modus"},
        {false, true, MainWindowModel::Party, "Party-Modus"},
        {true, true, MainWindowModel::DJ, "DJ-Modus"},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        UIState ui{clock};
        MainWindowModel model(ui);
        QSignalSpy changed(&model, &MainWindowModel::modeChanged);
        ui.setDjMode(c.dj);
        ui.setPartyMode(c.party);
        EXPECT_EQ(model.mode(), c.mode) << c.dj << c.party;
        EXPECT_EQ(model.liveShown(), c.mode != MainWindowModel::Library);
        EXPECT_EQ(model.stageTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(changed.isEmpty(), c.mode == MainWindowModel::Library);

        // The way back from a screen not built yet clears both flags.
        model.backToLibrary();
        EXPECT_FALSE(ui.djMode() || ui.partyMode());
        EXPECT_EQ(model.mode(), MainWindowModel::Library);
    }
}
