import QtQuick
import Tavrin.Core
import Tavrin.Manager

// The photo library on this machine: the folders and pictures of one folder at a time, starting in the pictures
// folder. It answers the chosen file's path, or nothing.
AppSheet {
    id: sheet

    objectName: "pictureChooser"
    maxHeightShare: 0.9

    PictureFolder {
        id: folder
    }

    contentItem: Item {
      implicitHeight: 600
      Column {
        anchors.fill: parent
        spacing: 10

        Row {
            width: parent.width
            spacing: 8
            AppButton {
                objectName: "chooser.up"
                kind: "tonal"
                text: "↑"
                implicitWidth: 56
                enabled: !folder.atTop
                backdrop: AppTheme.darkSurface
                onClicked: folder.up()
            }
            Text {
                width: parent.width - 64
                anchors.verticalCenter: parent.verticalCenter
                text: folder.path
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                elide: Text.ElideLeft
            }
        }
        ListView {
            id: list
            objectName: "chooser.list"
            width: parent.width
            height: parent.height - 66
            clip: true
            model: folder.folders.map(f => ({ name: f, folder: true })).concat(
                       folder.pictures.map(p => ({ name: p, folder: false })))
            delegate: Rectangle {
                required property var modelData
                width: list.width
                height: 64
                color: "transparent"
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.darkLine }
                Image {
                    id: preview
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 48
                    height: 48
                    visible: !modelData.folder
                    source: modelData.folder ? "" : folder.urlOf(modelData.name)
                    sourceSize: Qt.size(96, 96)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Text {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: modelData.folder
                    text: "▸"
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 24
                }
                Text {
                    x: 68
                    width: parent.width - 76
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.name
                    color: AppTheme.darkText
                    font.pixelSize: AppTheme.bodyTextSize
                    elide: Text.ElideMiddle
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (modelData.folder)
                            folder.enter(modelData.name)
                        else
                            sheet.answer(folder.fileOf(modelData.name))
                    }
                }
            }
        }
    }
      }
}
