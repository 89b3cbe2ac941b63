import QtQuick
import QtQuick.Window

// Holds a menu only while it shows: made as it opens, let go as it closes. The panel has several menus,
// mostly closed, and every row of one is a whole control. As the menu closes, the focus goes back to where
// it was when the menu opened (its button), shown as it was then.
Loader {
    id: holder
    // Opens at the pointer rather than where the menu's own x and y say.
    property bool atPointer: false

    property Item focusBefore: null
    property int focusReasonBefore: Qt.OtherFocusReason

    function open() {
        const window = holder.Window.window;
        focusBefore = window ? window.activeFocusItem : null;
        focusReasonBefore = focusBefore && focusBefore.visualFocus ? Qt.TabFocusReason : Qt.PopupFocusReason;
        active = true;
    }

    active: false
    onLoaded: atPointer ? item.popup() : item.open()

    Connections {
        target: holder.item
        function onClosed() {
            holder.active = false;
            if (holder.focusBefore && holder.focusBefore.visible)
                holder.focusBefore.forceActiveFocus(holder.focusReasonBefore);
            holder.focusBefore = null;
        }
    }
    // A window that hides takes its menus with it: it opens again with none.
    Connections {
        target: holder.Window.window
        function onVisibleChanged() {
            holder.active = false;
        }
    }
}
