import QtQuick
import QtQuick.Window

// Holds a menu only while it shows: made as it opens, let go as it closes. The panel has several menus,
// mostly closed, and every row of one is a whole control.
Loader {
    id: holder
    // Opens at the pointer rather than where the menu's own x and y say.
    property bool atPointer: false

    function open() {
        active = true;
    }

    active: false
    onLoaded: atPointer ? item.popup() : item.open()

    Connections {
        target: holder.item
        function onClosed() {
            holder.active = false;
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
