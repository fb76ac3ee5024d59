import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// One labelled text entry of a set-up page: the label, the entry (with an optional `prefix` box such as "+44"
// and an optional `suffix` item such as a show/hide button), and the field's error under it, which also turns the
// entry's border red. An obscured entry offers no suggestions; the e-mail keyboard has no autocorrect.
//
//   SolinField { objectName: "solin.email"; label: "E-mail"; hint: "..."; text: state.email
//                onEdited: text => state.email = text; error: state.fieldErrors.email || "" }
Column {
    id: field

    property string label: ""
    property alias text: entry.text
    property string hint: ""
    property string error: ""
    property bool obscure: false
    property string prefix: ""
    property Component suffix: null
    property bool monospace: false
    property alias maximumLength: entry.maximumLength
    property alias validator: entry.validator
    property alias inputMethodHints: entry.inputMethodHints
    property alias entry: entry
    property bool emailKeyboard: false
    property bool digitsOnly: false
    property int capitalisation: 0   // 0 none, 1 words, 2 characters

    signal edited(string text)
    signal submitted()

    width: parent ? parent.width : 400
    spacing: 6

    Text {
        text: field.label
        color: SolinColors.label
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }

    Row {
        width: parent.width
        spacing: 8

        Rectangle {
            id: prefixBox
            visible: field.prefix !== ""
            width: visible ? prefixText.implicitWidth + 24 : 0
            height: entry.height
            radius: 10
            color: SolinColors.panel
            border.color: SolinColors.idleBorder
            Text {
                id: prefixText
                anchors.centerIn: parent
                text: field.prefix
                color: SolinColors.text
                font.pixelSize: 16
            }
        }

        AppTextField {
            id: entry
            // What the application's own number pad shows over a number or phone entry.
            property string label: field.label
            property string prefix: field.prefix !== "" ? field.prefix + " " : ""
            objectName: field.objectName !== "" ? field.objectName + ".entry" : ""
            width: parent.width - (prefixBox.visible ? prefixBox.width + parent.spacing : 0)
            placeholderText: field.hint
            placeholderTextColor: AppTheme.readable(SolinColors.hint, SolinColors.field)
            echoMode: field.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            error: field.error !== ""
            color: SolinColors.text
            font.family: field.monospace ? "DejaVu Sans Mono" : font.family
            rightPadding: suffixLoader.item ? suffixLoader.width + 8 : 16
            inputMethodHints: (field.obscure ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhHiddenText)
                                             : (field.emailKeyboard ? (Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase) : Qt.ImhNone))
                              | (field.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone)
                              | (field.capitalisation === 2 ? Qt.ImhUppercaseOnly : Qt.ImhNone)
            background: Rectangle {
                radius: 10
                color: SolinColors.field
                border.width: entry.activeFocus ? 1.5 : 1
                border.color: field.error !== "" ? SolinColors.error
                                                 : entry.activeFocus ? SolinColors.accent : SolinColors.idleBorder
            }
            onTextEdited: field.edited(text)
            onAccepted: field.submitted()

            Loader {
                id: suffixLoader
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: item ? Math.max(48, item.implicitWidth) : 0
                height: item ? Math.max(48, item.implicitHeight) : 0
                sourceComponent: field.suffix
            }
        }
    }

    Text {
        objectName: field.objectName !== "" ? field.objectName + ".error" : ""
        width: parent.width
        visible: field.error !== ""
        text: field.error
        color: SolinColors.error
        font.pixelSize: 14
        maximumLineCount: 3
        elide: Text.ElideRight
        wrapMode: Text.WordWrap
    }
}
