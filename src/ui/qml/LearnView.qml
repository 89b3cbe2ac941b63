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
    implicitHeight: Math.ceil(content.item ? content.item.implicitHeight : 0) + 2 * padding
    height: implicitHeight
    color: Theme.window

    // A new screen is a new item: the walk's ring starts where the walk stands, without animating.
    Loader {
        id: content
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        height: item ? item.implicitHeight : 0
        sourceComponent: {
            switch (root.model.screen) {
            case LearnModel.Recording:
                return recording;
            case LearnModel.Result:
                return result;
            case LearnModel.NotHeard:
                return notHeard;
            default:
                return intro;
            }
        }
    }

    Component {
        id: intro
        LearnIntro { model: root.model }
    }
    Component {
        id: recording
        LearnRecording { model: root.model }
    }
    Component {
        id: result
        LearnResult { model: root.model }
    }
    Component {
        id: notHeard
        LearnNotHeard { model: root.model }
    }
}
