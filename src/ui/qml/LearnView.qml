import QtQuick
import Varnel

// The range-learning window's content: the screen the walk is at, 24 points in from every side, on the
// window's background. Its height follows the screen shown.
Rectangle {
    id: root
    objectName: "learnView"
    required property LearnModel model

    readonly property int padding: 24

    width: 380
    implicitHeight: Math.ceil(content.item ? (content.item as Item).implicitHeight : 0) + 2 * padding
    height: implicitHeight
    color: Theme.window

    // A new screen is a new item: the walk's ring starts where the walk stands, without animating. Each is
    // made with the model it shows.
    Loader {
        id: content
        readonly property string screen: {
            switch (root.model.screen) {
            case LearnModel.Recording:
                return "LearnRecording.qml";
            case LearnModel.Result:
                return "LearnResult.qml";
            case LearnModel.NotHeard:
                return "LearnNotHeard.qml";
            default:
                return "LearnIntro.qml";
            }
        }
        function show() {
            setSource(screen, { model: root.model });
        }

        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        height: item ? (item as Item).implicitHeight : 0
        onScreenChanged: show()
        Component.onCompleted: show()
    }
}
