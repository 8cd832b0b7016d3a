import Marovelle.Kit

// Smart-tagging actions, with a sheen that crosses once per pointer entry.
KitTextButton { style: ButtonLook.Spectrum }
