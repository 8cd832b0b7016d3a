import QtQuick
import QtQuick.Controls

// The main window. Its contents (library, DJ, party and live modes) come with the main
// window shell; until then it shows an empty frame.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Marovelle"
    width: 1120
    height: 760
    minimumWidth: 640
    minimumHeight: 480
    visible: true
}
