import Marovelle.Kit
import QtQuick

// Covers the main window while the launch intro plays: it hosts the intro's stage, holds, lets
// a click or Escape skip, and says when it leaves and when it is gone.
FocusScope {
    id: overlay
    property bool full: false
    // The stage: properties `full`, `reduceMotion` and `leaving`, and a signal `gone()`.
    property Component stage: null
    readonly property alias phase: model.phase
    signal leave()
    signal finished()

    focus: true
    Accessible.role: Accessible.Animation
    Accessible.name: "Marovelle"

    IntroOverlayModel {
        id: model
        full: overlay.full
        reduceMotion: Motion.reduceMotion
        onLeavingChanged: if (leaving) overlay.leave()
        onFinishedChanged: if (finished) overlay.finished()
    }

    Loader {
        id: stage
        anchors.fill: parent
        sourceComponent: overlay.stage
        onLoaded: {
            item.full = Qt.binding(() => model.full)
            item.reduceMotion = Qt.binding(() => model.reduceMotion)
            item.leaving = Qt.binding(() => model.leaving)
        }
    }
    Connections {
        target: stage.item
        ignoreUnknownSignals: true
        function onGone() { model.finish() }
    }
    // Without a stage there is no exit to wait for.
    Connections {
        target: model
        function onLeavingChanged() { if (model.leaving && !stage.item) model.finish() }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: model.leave()
    }
    Keys.onEscapePressed: model.leave()
    // Invisible, yet it names the skip for assistive technologies.
    Text {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        opacity: 0.001
        text: model.skipText
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: model.leave()
    }

    Component.onCompleted: {
        forceActiveFocus()
        model.start()
    }
}
