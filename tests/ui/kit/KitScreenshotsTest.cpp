// The kit's views as a person sees them, rendered offscreen into PNG files
// (scripts/screenshots keeps them in build/screenshots); here they must show something.
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "GeneratedTracks.h"
#include "KitFixture.h"
#include "audio/engine/DJEngine.h"
#include "support/TestSupport.h"
#include "ui/kit/tracktable/TrackListController.h"
#include "ui/kit/tracktable/TrackListView.h"

using namespace marovelle;

namespace {

struct TableShot {
    const char* name;
    TrackDensity::Value density;
    bool compact;
    QSize size;
};

}  // namespace

TEST(Screenshots, TrackTableInEveryDensity) {
    test::KitFixture kit;
    const QString covers = QDir(test::tempRoot()).filePath(QStringLiteral("covers"));
    const QString audio = QDir(test::tempRoot()).filePath(QStringLiteral("audio"));
    QDir().mkpath(covers);
    QDir().mkpath(audio);
    // Sorted by tempo as the header says; the rows on screen have analysed waveforms.
    std::vector<Job> library =
        TrackSort::sort(test::generatedTracks(1000, 11, covers), true, std::nullopt, std::nullopt, TrackSort::bpm);
    for (int i = 0; i < 40; ++i)
        test::writeAnalysis(library[size_t(i)], audio, i);

    DJEngine::Options offline;
    offline.offline = true;
    DJEngine engine(kit.work, kit.clock, offline);
    engine.session()->markPlayed(library[1].id);
    engine.session()->markPlayed(library[6].id);

    const TableShot shots[] = {
        {"track-table-comfortable", TrackDensity::comfortable, false, {1180, 620}},
        {"track-table-compact", TrackDensity::comfortable, true, {1180, 620}},
        {"track-table-tight", TrackDensity::tight, false, {1180, 560}},
        {"track-table-list", TrackDensity::list, false, {1180, 500}},
        {"track-table-narrow", TrackDensity::comfortable, false, {620, 520}},
    };
    for (const TableShot& shot : shots) {
        TrackListView list;
        TrackListController controller;
        TrackListView::Inputs in;
        in.jobs = library;
        in.match = [](const Job& job) {
            const double bpm = job.analysis && job.analysis->bpm ? *job.analysis->bpm : 0;
            return bpm > 124 && bpm < 126 ? TrackBrowserMatch::perfect
                   : bpm > 118 && bpm < 132 ? TrackBrowserMatch::tempo
                                            : TrackBrowserMatch::none;
        };
        in.actions = {TrackRowAction{QStringLiteral("a"), QStringLiteral("A"), std::nullopt,
                                     QColor::fromRgbF(0.32f, 0.66f, 0.96f), QStringLiteral("Auf Deck A laden"), {}},
                      TrackRowAction{QStringLiteral("b"), QStringLiteral("B"), std::nullopt,
                                     QColor::fromRgbF(1.0f, 0.56f, 0.14f), QStringLiteral("Auf Deck B laden"), {}}};
        in.engine = &engine;
        in.controller = &controller;
        in.density = shot.density;
        in.compact = shot.compact;
        in.sort = TrackSort::bpm;
        in.detailColumns = {TrackDetailColumn::album, TrackDetailColumn::genre, TrackDetailColumn::plays};
        list.apply(std::move(in));
        list.selectRow(2);
        // Row 4 is being prelistened, a third of the way in.
        controller.setRemotePreviewProgress({library[4].id, library[4].duration.value_or(0) / 3,
                                             library[4].duration.value_or(0), true, false});

        auto window = kit.show(R"(
            import Marovelle.Kit
            import QtQuick
            Rectangle {
                property alias list: table.list
                color: Palette.windowBackground
                TrackTable { id: table; anchors.fill: parent; anchors.margins: 10 }
            })", shot.size, {{QStringLiteral("list"), QVariant::fromValue(&list)}});
        list.setHoveredRow(5);
        test::settle(*window);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(test::colours(image, QRect(0, 40, image.width(), 100)), 20) << shot.name;
        test::keepScreenshot(image, QString::fromLatin1(shot.name));
    }
}

TEST(Screenshots, KitStyles) {
    test::KitFixture kit;
    auto window = kit.show(R"qml(
        import Marovelle.Kit
        import QtQuick
        Rectangle {
            color: Palette.windowBackground
            Column {
                x: 24; y: 24; spacing: 18
                Row {
                    spacing: 12
                    GradientButton { text: "Importieren" }
                    SoftButton { text: "Abbrechen" }
                    SoftButton { text: "Primär"; tint: Palette.primary }
                    SoftButton { text: "Warnung"; tint: Palette.warning }
                    SpectrumButton { text: "Smart Tagging" }
                    SpectrumButton { text: "Klein"; prominent: false }
                    GradientButton { text: "Aus"; enabled: false }
                }
                Row {
                    spacing: 12
                    Rectangle {
                        width: 300; height: 60; radius: 10
                        gradient: Gradient { GradientStop { position: 0; color: "#7a3b8f" } GradientStop { position: 1; color: "#1f4e79" } }
                        Row {
                            anchors.centerIn: parent; spacing: 10
                            GlassButton { text: "Glas" }
                            GlassButton { text: "Getönt"; tint: Palette.orange }
                        }
                    }
                    SoftIconButton { systemName: "headphones"; help: "Vorhören (␣)" }
                    SoftIconButton { systemName: "pause.fill"; tint: Palette.accent }
                    SmartTaggingGlyph { size: 24 }
                    AppBadge { width: 56; height: 56; dark: Palette.dark }
                    AppBadge { width: 28; height: 28; dark: Palette.dark }
                }
                Row {
                    spacing: 10
                    Chip { icon: "music.note"; text: "House"; tint: Palette.accent }
                    Chip { icon: "clock"; text: "Ein sehr langer Text, der abgeschnitten wird"; tint: Palette.warning; width: 160 }
                    Readout { value: "128.0"; unit: "bpm" }
                    Readout { value: "-9.3"; unit: "lufs"; tint: Palette.success }
                }
                Row {
                    spacing: 8
                    StatusBadge { state: 0 }
                    StatusBadge { state: 1 }
                    StatusBadge { state: 2 }
                    StatusBadge { state: 3 }
                    StatusBadge { state: 4 }
                    StatusBadge { state: 5 }
                    StatusBadge { state: 6 }
                    StatusBadge { state: 4; missing: true }
                }
                Column {
                    spacing: 10
                    ProgressBar { width: 320; height: 4; progress: 0.6; active: true }
                    ProgressBar { width: 320; height: 4; progress: 0 }
                    ProgressBar { width: 320; height: 5; progress: 1.2; active: true }
                    ProgressBar { width: 320; height: 3; progress: -1 }
                }
                Row {
                    spacing: 12
                    Card { width: 160; height: 90 }
                    Card { width: 160; height: 90; hovered: true }
                    Card { width: 160; height: 90; highlighted: true }
                    Card { width: 160; height: 90; selected: true }
                    Card { width: 160; height: 90; selected: true; highlighted: true }
                }
            }
        })qml", QSize(980, 520));
    const QImage image = window->grabWindow();
    EXPECT_GT(test::colours(image, image.rect()), 50);
    test::keepScreenshot(image, QStringLiteral("kit-styles"));
}
