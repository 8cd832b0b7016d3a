import Marovelle.Kit
import QtQuick
import QtQuick.Controls

// The track list of the DJ and party browser and the back-to-back views: the header, then
// the rows. Every rule lives in the list it shows; this file only lays out and animates.
Item {
    id: root
    property TrackListView list: null
    readonly property alias table: table

    implicitWidth: 400
    implicitHeight: 200

    TrackListHeaderView {
        id: header
        objectName: "trackListHeader"
        list: root.list
        width: root.width
        height: root.list && root.list.headerVisible ? 20 : 0
        visible: height > 0
        TooltipModifier.text: toolTip
        Accessible.name: accessibleName
    }

    TableView {
        id: table
        objectName: "trackTable"
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        focus: true
        model: root.list
        reuseItems: true
        bottomMargin: 2
        boundsBehavior: Flickable.DragOverBounds
        rowSpacing: root.list ? root.list.rowSpacing : 3
        columnWidthProvider: function () { return Math.max(table.width, 1) }
        rowHeightProvider: function () { return root.list ? root.list.rowHeight : 40 }
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Keys.onPressed: (event) => { event.accepted = root.list !== null && root.list.handleKey(event.key, event.modifiers) }
        onMovingChanged: if (root.list) root.list.liveScrolling = moving
        onWidthChanged: {
            if (root.list)
                root.list.width = width
            forceLayout()
        }
        Component.onCompleted: if (root.list) { root.list.width = width; root.list.attachTable(table) }

        transform: Translate { id: bounceShift }

        delegate: Item {
            id: rowItem
            required property int row
            required property color fill
            required property color stroke
            required property real radius

            implicitWidth: Math.max(table.width, 1)
            implicitHeight: root.list ? root.list.rowHeight : 40

            function flash(colour) {
                flashFill.color = Qt.rgba(colour.r, colour.g, colour.b, 0.42)
                flashAnimation.restart()
            }

            Rectangle {
                anchors.fill: parent
                color: rowItem.fill
                border.color: rowItem.stroke
                border.width: 1
                radius: rowItem.radius
                Behavior on color { enabled: !Motion.reduceMotion; ColorAnimation { duration: 160 } }
                Behavior on border.color { enabled: !Motion.reduceMotion; ColorAnimation { duration: 160 } }
                Behavior on radius { enabled: !Motion.reduceMotion; NumberAnimation { duration: 160 } }
            }
            Rectangle {
                id: flashFill
                anchors.fill: parent
                radius: rowItem.radius
                opacity: 0
                NumberAnimation on opacity {
                    id: flashAnimation
                    running: false
                    from: 1; to: 0; duration: 700
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.2, 0.7, 0.3, 1.0, 1, 1]
                }
            }
            MouseArea {
                id: pointer
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                hoverEnabled: true
                property point pressedAt
                onContainsMouseChanged: {
                    if (!root.list)
                        return
                    if (containsMouse)
                        root.list.setHoveredRow(rowItem.row)
                    else if (root.list.hoveredRow === rowItem.row)
                        root.list.setHoveredRow(-1)
                }
                onPressed: (mouse) => {
                    table.forceActiveFocus()
                    pressedAt = Qt.point(mouse.x, mouse.y)
                    if (mouse.button === Qt.RightButton)
                        menu.openFor(rowItem.row)
                    else
                        root.list.pressRow(rowItem.row)
                }
                onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) root.list.doubleClicked(rowItem.row) }
                onPositionChanged: (mouse) => {
                    if (!(pressedButtons & Qt.LeftButton) || !root.list.draggable)
                        return
                    if (Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) >= Qt.styleHints.startDragDistance)
                        root.list.startDrag(rowItem.row, rowItem)
                }
            }
            TrackCellView {
                id: cell
                anchors.fill: parent
                list: root.list
                row: rowItem.row
                TooltipModifier.text: toolTip
                Accessible.name: toolTip
            }
        }
    }

    NumberAnimation {
        id: scroller
        target: table
        property: "contentY"
        duration: 220
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.2, 0.8, 0.25, 1.0, 1, 1]
    }

    SequentialAnimation {
        id: bounce
        property real distance: 0
        NumberAnimation { target: bounceShift; property: "y"; to: bounce.distance; duration: 98; easing.type: Easing.OutQuad }
        NumberAnimation { target: bounceShift; property: "y"; to: 0; duration: 182; easing.type: Easing.InOutQuad }
    }

    TrackListMenuPopup {
        id: menu
        list: root.list
    }

    Connections {
        target: root.list
        function onScrollRequested(row, animated) {
            const target = root.list.scrollTarget(row, table.contentY, table.height, table.contentHeight)
            if (isNaN(target))
                return
            scroller.stop()
            if (animated && !Motion.reduceMotion) {
                scroller.to = target
                scroller.start()
            } else {
                table.contentY = target
            }
        }
        function onBounceRequested(down) {
            bounce.stop()
            bounce.distance = down ? -4 : 4
            bounce.start()
        }
        function onFlashRequested(row, colour) {
            const item = table.itemAtCell(Qt.point(0, row))
            if (item)
                item.flash(colour)
        }
    }
}
