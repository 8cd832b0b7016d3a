import Marovelle.Kit

// Secondary and tinted actions, the most used button.
KitTextButton { style: ButtonLook.Soft }
