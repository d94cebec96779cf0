pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// A text field a remote can use. It holds the focus read-only, so the arrow keys stay with the
// screen's focus map; Return (the remote's Select) starts editing and opens the on-screen
// keyboard; a pointer press starts editing without asking for the keyboard. While editing,
// Return or the keyboard's action key submits: editing ends, then submitted(text) is emitted.
// Escape (Back) or losing the focus ends editing without submitting. Out of editing the field
// shows the start of a long text (where an address or a name is told apart), not its end.
//   text, label, hint, hidden (masked), autofocus, inputMethodHints, prefixIcon (a Material
//   Icons name), suffix (default property: e.g. a show/hide button);
//   errorText: the form's validation message shown under the field ("" for none); it goes as
//   soon as the field has text again;
//   arrowsLeaveField: for search fields of the browsers: while editing, an arrow key (pressed,
//   not repeated) ends editing and moves the focus to the nearest item in its direction instead
//   of moving the cursor, so a remote user can leave the field; while the on-screen keyboard is
//   open the arrows still walk its keys;
//   signals edited(text) on every change, submitted(text).
Item {
    id: field

    property alias text: input.text
    property string label
    property string hint
    property bool hidden: false
    property bool autofocus: false
    property alias inputMethodHints: input.inputMethodHints
    property string errorText
    property string prefixIcon
    property bool arrowsLeaveField: false
    default property alias suffix: suffixHolder.data
    readonly property bool editing: d.editing
    readonly property bool highlighted: activeFocus || input.activeFocus

    signal edited(string text)
    signal submitted(string text)

    function startEditing(requestKeyboard) {
        if (d.editing)
            return
        // The keyboard must exist before the input accepts text, or the input method opens a
        // keyboard window of its own.
        OnScreenKeyboard.prepare()
        d.editing = true
        Defer.afterFrame(field, function() {
            if (!d.editing)
                return
            input.forceActiveFocus()
            if (requestKeyboard)
                OnScreenKeyboard.show(input)
        })
    }

    function submit() {
        field.endEditing()
        field.submitted(input.text)
    }

    function endEditing() {
        if (!d.editing)
            return
        d.editing = false
        input.cursorPosition = 0
        OnScreenKeyboard.hide()
        if (input.activeFocus)
            field.forceActiveFocus()
    }

    QtObject {
        id: d
        property bool editing: false
    }

    implicitWidth: 320
    implicitHeight: column.implicitHeight
    activeFocusOnTab: true
    focus: autofocus

    Keys.onPressed: function(event) {
        if (!d.editing && event.key === Qt.Key_Return) {
            event.accepted = true
            field.startEditing(true)
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 6 * AppTheme.layoutScale

        Label {
            objectName: "fieldLabel"
            visible: text.length > 0
            text: field.label
            color: field.highlighted ? AppTheme.focus : AppTheme.textSecondary
            font: AppTheme.titleMedium
        }

        Rectangle {
            id: box
            width: parent.width
            height: input.implicitHeight + 2 * AppTheme.inputPaddingV * AppTheme.layoutScale
            radius: AppTheme.inputRadius
            color: AppTheme.surface
            border.width: field.highlighted ? 2 : 1
            border.color: field.errorText.length > 0 ? AppTheme.error
                        : field.highlighted ? AppTheme.focus : AppTheme.inputBorder

            Text {
                id: prefix
                visible: field.prefixIcon.length > 0
                anchors.left: parent.left
                anchors.leftMargin: AppTheme.inputPaddingH * AppTheme.layoutScale
                anchors.verticalCenter: parent.verticalCenter
                text: field.prefixIcon
                color: field.highlighted ? AppTheme.focus : AppTheme.textSecondary
                font.family: AppTheme.iconFamily
                font.pixelSize: input.font.pixelSize * 1.3
            }

            TextInput {
                id: input
                objectName: "input"
                anchors.left: prefix.visible ? prefix.right : parent.left
                anchors.leftMargin: (prefix.visible ? 12 : AppTheme.inputPaddingH) * AppTheme.layoutScale
                anchors.right: suffixHolder.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                readOnly: !d.editing
                activeFocusOnPress: false
                // Logins and addresses: no word prediction (it would hold typed letters back as
                // an uncommitted guess) and no automatic capitals.
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                echoMode: field.hidden ? TextInput.Password : TextInput.Normal
                color: AppTheme.text
                selectionColor: AppTheme.primary
                font: AppTheme.bodyLarge
                clip: true
                cursorVisible: d.editing && activeFocus

                onTextEdited: field.edited(input.text)
                onTextChanged: {
                    if (input.text.length > 0)
                        field.errorText = ""
                    // A text set from outside shows its start too.
                    if (!d.editing)
                        input.cursorPosition = 0
                }
                onActiveFocusChanged: if (!activeFocus && d.editing) field.endEditing()

                // While editing, the arrows belong to the text or to the open keyboard: focus moves
                // only between edits, except from fields that let arrows leave (arrowsLeaveField).
                Keys.onPressed: function(event) {
                    if (!d.editing)
                        return
                    if (event.key === Qt.Key_Escape) {
                        field.endEditing()
                        event.accepted = true
                        return
                    }
                    const arrow = event.key === Qt.Key_Left || event.key === Qt.Key_Right
                               || event.key === Qt.Key_Up || event.key === Qt.Key_Down
                    if (arrow && field.arrowsLeaveField && !event.isAutoRepeat && !OnScreenKeyboard.open) {
                        // The move takes the focus from the input, which ends editing.
                        DirectionalFocus.move(field, event.key)
                        event.accepted = true
                        return
                    }
                    if (OnScreenKeyboard.open && (arrow || (event.key === Qt.Key_Return && OnScreenKeyboard.navigating))) {
                        OnScreenKeyboard.navigate(event.key, true, event.isAutoRepeat)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Return) {
                        // Also the keyboard's own action key, which arrives as Return.
                        event.accepted = true
                        field.submit()
                    } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                        event.accepted = true
                    }
                }
                Keys.onReleased: function(event) {
                    const arrow = event.key === Qt.Key_Left || event.key === Qt.Key_Right
                               || event.key === Qt.Key_Up || event.key === Qt.Key_Down
                    if (d.editing && OnScreenKeyboard.open && (arrow || event.key === Qt.Key_Return)) {
                        OnScreenKeyboard.navigate(event.key, false, event.isAutoRepeat)
                        event.accepted = true
                    }
                }
            }

            Text {
                objectName: "hint"
                anchors.fill: input
                verticalAlignment: Text.AlignVCenter
                visible: input.text.length === 0
                text: field.hint
                color: AppTheme.hint
                font: input.font
                elide: Text.ElideRight
            }

            // A press outside the suffix starts editing; while editing, the input takes presses.
            MouseArea {
                anchors.fill: parent
                enabled: !d.editing
                onPressed: field.startEditing(false)
            }

            Item {
                id: suffixHolder
                anchors.right: parent.right
                anchors.rightMargin: childrenRect.width > 0 ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                width: childrenRect.width
                height: childrenRect.height
            }
        }

        Label {
            objectName: "errorText"
            visible: text.length > 0
            leftPadding: AppTheme.inputPaddingH * AppTheme.layoutScale
            text: field.errorText
            color: AppTheme.error
            font: AppTheme.bodyMedium
        }
    }
}
