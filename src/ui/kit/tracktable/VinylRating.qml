import Marovelle.Kit
import QtQuick

// A track's rating as six records, with the application's tooltip and focus.
VinylRatingControl {
    id: rating
    readonly property var hint: ShortcutHints.split(helpText)
    dark: Palette.dark
    reduceMotion: Motion.reduceMotion
    TooltipModifier.text: hint.label
    TooltipModifier.shortcut: hint.shortcut
    Accessible.role: Accessible.Slider
    Accessible.name: accessibleName
    Accessible.description: accessibleValue
    Accessible.onIncreaseAction: adjust(1)
    Accessible.onDecreaseAction: adjust(-1)
}
