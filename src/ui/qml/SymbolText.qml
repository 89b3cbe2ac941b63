import QtQuick
import Varnel

// A symbol of the views' table, drawn with the icon font; no name draws nothing.
Text {
    required property string symbol
    font.family: Symbols.font
    text: symbol === "" ? "" : Symbols.glyph(symbol)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // A private-use character means nothing read aloud: the control or text beside it says what it means.
    Accessible.ignored: true
}
