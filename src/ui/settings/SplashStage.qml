import Marovelle.Kit
import QtQuick

// The animated launch stage: a record spins up on the dark intro background and the
// wordmark fades in; told to leave, it plays its exit once and then says it is gone.
Item {
    id: stage
    property bool full: false
    property bool reduceMotion: false
    property bool leaving: false
    signal gone()

    property bool exiting: false
    property bool reported: false

    implicitWidth: 880
    implicitHeight: 600

    function report() {
        if (reported)
            return
        reported = true
        content.visible = false
        gone()
    }

    onLeavingChanged: {
        if (!leaving || exiting)
            return
        exiting = true
        // Not on screen yet: nothing to play.
        if (!stage.Window.window || !stage.visible)
            report()
        else
            exit.start()
    }

    Item {
        id: content
        anchors.fill: parent

        IntroBackdrop { anchors.fill: parent }
        VinylDisc {
            id: disc
            width: Math.min(parent.width, parent.height) * 0.34
            height: width
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -height * 0.18
            RotationAnimation on rotation {
                running: !stage.reduceMotion
                from: 0; to: 360; duration: stage.full ? 1800 : 2400; loops: Animation.Infinite
            }
        }
        WordmarkView {
            id: mark
            width: Math.min(parent.width * 0.42, 360)
            height: width / 6
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: disc.bottom
            anchors.topMargin: disc.height * 0.18
            color: "white"
            progress: 0
            NumberAnimation on progress {
                from: 0; to: 1
                duration: stage.reduceMotion ? 200 : (stage.full ? 1400 : 600)
                easing.type: Easing.OutCubic
            }
        }
    }

    ParallelAnimation {
        id: exit
        NumberAnimation { target: content; property: "opacity"; to: 0; duration: 520; easing.type: Easing.InCubic }
        NumberAnimation { target: content; property: "scale"; to: stage.reduceMotion ? 1 : 1.06; duration: 520; easing.type: Easing.InCubic }
        onFinished: stage.report()
    }
}
