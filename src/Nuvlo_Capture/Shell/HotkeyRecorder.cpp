#include "Nuvlo_Capture/Shell/HotkeyRecorder.h"

#include <QString>

#include "PlatformGui/Hotkey/HotkeyText.h"

namespace nuvlo::capture {

namespace {

std::uint64_t modifierBits(Qt::KeyboardModifiers modifiers) {
    std::uint64_t bits = 0;
    if (modifiers & Qt::ControlModifier) bits |= HotkeyValue::kControl;
    if (modifiers & Qt::AltModifier) bits |= HotkeyValue::kOption;
    if (modifiers & Qt::ShiftModifier) bits |= HotkeyValue::kShift;
    if (modifiers & Qt::MetaModifier) bits |= HotkeyValue::kCommand;
    return bits;
}

}  // namespace

HotkeyRecording recordHotkey(int key, Qt::KeyboardModifiers modifiers) {
    using Outcome = HotkeyRecording::Outcome;
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return {Outcome::modifierOnly, std::nullopt};
        default:
            break;
    }
    // Print and the function keys, the keys Linux users bind to captures, stand alone or with
    // modifiers, as in the desktop's own shortcut settings.
    if (const auto name = platformgui::nameOfStandaloneKey(key)) {
        HotkeyValue value;
        value.character = name->toStdString();
        value.modifiers = modifierBits(modifiers);
        return {Outcome::recorded, value};
    }
    // Qt's codes of the keys that type a Latin-1 character are that character (letters in upper
    // case); everything else lies above 0xFF.
    const bool typesCharacter = (key >= 0x20 && key <= 0x7E) || (key >= 0xA0 && key <= 0xFF);
    if (!typesCharacter) return {Outcome::unsupportedKey, std::nullopt};
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return {Outcome::needsModifier, std::nullopt};

    HotkeyValue value;
    value.character = QString(QChar(char16_t(key))).toLower().toStdString();
    value.modifiers = modifierBits(modifiers);
    return {Outcome::recorded, value};
}

}  // namespace nuvlo::capture
