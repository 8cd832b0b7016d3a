import Marovelle.Kit

// Buttons over artwork; a transparent tint means none.
KitTextButton { style: ButtonLook.Glass; tint: "transparent" }
