#include "Nuvlo_Capture/Shell/HotkeyRecorder.h"

#include <QString>

namespace nuvlo::capture {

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
    // Qt's codes of the keys that type a Latin-1 character are that character (letters in upper
    // case); everything else lies above 0xFF.
    const bool typesCharacter = (key >= 0x20 && key <= 0x7E) || (key >= 0xA0 && key <= 0xFF);
    if (!typesCharacter) return {Outcome::unsupportedKey, std::nullopt};
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return {Outcome::needsModifier, std::nullopt};

    HotkeyValue value;
    value.character = QString(QChar(char16_t(key))).toLower().toStdString();
    if (modifiers & Qt::ControlModifier) value.modifiers |= HotkeyValue::kControl;
    if (modifiers & Qt::AltModifier) value.modifiers |= HotkeyValue::kOption;
    if (modifiers & Qt::ShiftModifier) value.modifiers |= HotkeyValue::kShift;
    if (modifiers & Qt::MetaModifier) value.modifiers |= HotkeyValue::kCommand;
    return {Outcome::recorded, value};
}

}  // namespace nuvlo::capture
