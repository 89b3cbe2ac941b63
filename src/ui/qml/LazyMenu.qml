import QtQuick
import QtQuick.Templates as T
import QtQuick.Window

// Holds a menu only while it shows: made as it opens, let go as it closes. The panel has several menus,
// mostly closed, and every row of one is a whole control. As the menu closes, the focus goes back to where
// it was when the menu opened (its button), shown as it was then.
// The menu is made with createObject, not by a Loader: Qt 6.4's Loader refuses the bound components of the
// files that hold these menus.
Item {
    id: holder
    // The menu to make, written where it opens.
    property Component sourceComponent
    // Opens at the pointer rather than where the menu's own x and y say.
    property bool atPointer: false
    // The menu while it shows.
    property T.Menu item: null
    readonly property bool active: item !== null

    property Item focusBefore: null
    property int focusReasonBefore: Qt.OtherFocusReason

    function open() {
        const window = holder.Window.window;
        focusBefore = window ? window.activeFocusItem : null;
        // The panel's focus is on its controls, which show it when the keyboard gave it.
        const control = focusBefore as T.Control;
        focusReasonBefore = control && control.visualFocus ? Qt.TabFocusReason : Qt.PopupFocusReason;
        if (item)
            return;
        item = sourceComponent.createObject(holder) as T.Menu;
        if (atPointer)
            item.popup();
        else
            item.open();
    }

    function letGo() {
        if (!item)
            return;
        item.destroy();
        item = null;
    }

    Connections {
        target: holder.item
        function onClosed() {
            holder.letGo();
            if (holder.focusBefore && holder.focusBefore.visible)
                holder.focusBefore.forceActiveFocus(holder.focusReasonBefore);
            holder.focusBefore = null;
        }
    }
    // A window that hides takes its menus with it: it opens again with none.
    Connections {
        target: holder.Window.window
        function onVisibleChanged() {
            holder.letGo();
        }
    }
}
