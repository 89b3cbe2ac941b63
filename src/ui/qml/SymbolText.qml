import QtQuick
import Varnel

// A symbol of the views' table, drawn with the icon font; no name draws nothing.
Text {
    required property string symbol
    font.family: Symbols.font
    text: symbol === "" ? "" : Symbols.glyph(symbol)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
