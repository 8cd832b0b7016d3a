import Marovelle.Kit

// The primary action of a screen.
KitTextButton { style: ButtonLook.Gradient }
