import Marovelle.Kit

// The smart-tagging symbol, filled with the spectrum.
Symbol {
    property real size: 16
    width: size
    height: size
    name: "wand.and.stars"
    gradient: Palette.spectrum
}
