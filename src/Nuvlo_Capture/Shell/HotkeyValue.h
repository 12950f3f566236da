#pragma once

// The global capture hotkey as the user chose it: a set of modifier bits and one key character.
// It is kept in the settings under "captureHotkey" as "<decimal modifier bits>__<character>",
// for instance "1179648__a" for Super+Shift+A. The bit values are those the settings file has
// always used, so files written by earlier versions keep their meaning; the "command" bit is the
// Super (logo) key on Linux.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PlatformGui/Hotkey/GlobalHotkey.h"

namespace nuvlo::capture {

struct HotkeyValue {
    // The four modifier bits that are shown and grabbed. Any other bit is kept as stored.
    static constexpr std::uint64_t kControl = 0x40000;
    static constexpr std::uint64_t kOption = 0x80000;  // Alt
    static constexpr std::uint64_t kShift = 0x20000;
    static constexpr std::uint64_t kCommand = 0x100000;  // Super
    static constexpr std::string_view kSeparator = "__";

    std::uint64_t modifiers = 0;
    // One grapheme cluster, UTF-8, case as recorded; or the name of a key that types nothing
    // and may be a hotkey alone ("Print", "F1" to "F35").
    std::string character;
    std::string seperator = std::string(kSeparator);

    // Super+Shift with "a".
    static HotkeyValue defaultCaptureHotkey();

    // The stored text form.
    std::string rawValue() const;
    // The value of a stored text, or nothing when the text is not one (the reader then uses the
    // default): the text is split at every "__"; the first part must be an unsigned 64-bit
    // decimal number, the last part must not be empty and gives its first character.
    static std::optional<HotkeyValue> fromRawValue(std::string_view text);
    // The stored value under `text`, or the default for a missing or unreadable one.
    static HotkeyValue fromStoredOrDefault(const std::optional<std::string>& text);

    // The hotkey as the desktop words shortcuts ("Shift+Super+A", "Print"): what is grabbed.
    std::string displayString() const;

    // The chord to grab: the named key's symbol, or the character's (lower case; A when the
    // character names no key), with the four modifiers.
    platformgui::HotkeyChord chord() const;
};

}  // namespace nuvlo::capture
