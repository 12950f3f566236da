#pragma once

// What the hotkey recorder of the settings makes of one key press. The program grabs the chosen
// combination system-wide, so a combination that would take a plain key from every other program
// is refused: at least one of Control, Alt or Super must be held (Shift alone only changes the
// letter), and the key must be one that types a character. Print and the function keys type
// nothing and are taken alone too, as the desktop's own shortcut settings take them. The key's symbol is stored (letters in
// lower case, whatever Shift or Caps Lock did to the text), so the grab finds the key again.

#include <Qt>

#include <optional>

#include "Nuvlo_Capture/Shell/HotkeyValue.h"

namespace nuvlo::capture {

struct HotkeyRecording {
    enum class Outcome {
        recorded,
        modifierOnly,    // a modifier key alone: keep waiting for the key
        needsModifier,   // no Control, Alt or Super held
        unsupportedKey,  // a key that types no character (Escape, arrows...) and is not Print or F1-F35
    };
    Outcome outcome = Outcome::unsupportedKey;
    std::optional<HotkeyValue> value;  // set when recorded
};

// `key` is a Qt::Key, `modifiers` the modifiers held with it.
HotkeyRecording recordHotkey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace nuvlo::capture
