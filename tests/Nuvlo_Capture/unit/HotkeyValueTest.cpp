#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Nuvlo_Capture/Shell/HotkeyRecorder.h"
#include "Nuvlo_Capture/Shell/HotkeyValue.h"

namespace {

using nuvlo::capture::HotkeyRecording;
using nuvlo::capture::HotkeyValue;
using nuvlo::capture::recordHotkey;

TEST(HotkeyValue, StoredTextsParseOrFallBack) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> modifiers;  // nothing: rejected
        std::string character;
    };
    const Case cases[] = {
        {"1179648__a", 1179648, "a"},
        {"786432__k", 786432, "k"},
        {"1179648__", std::nullopt, ""},             // empty last part
        {"abc__a", std::nullopt, ""},                // not a number
        {"__a", std::nullopt, ""},                   // empty number
        {"1179648__ab", 1179648, "a"},               // only the first character counts
        {"5__x__y", 5, "y"},                         // middle parts ignored
        {"131072___", 131072, "_"},                  // the underscore key
        {"65", 65, "6"},                             // no separator: one part read twice
        {"-1__a", std::nullopt, ""},                 // negative
        {"+7__a", 7, "a"},                           // one sign allowed
        {"18446744073709551615__a", 18446744073709551615ull, "a"},
        {"18446744073709551616__a", std::nullopt, ""},  // above 2^64-1
        {" 1__a", std::nullopt, ""},
        {"1__e\u0301x", 1, "e\u0301"},               // a grapheme cluster, not a code point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = HotkeyValue::fromRawValue(c.text);
        ASSERT_EQ(value.has_value(), c.modifiers.has_value());
        if (!value) {
            const HotkeyValue fallback = HotkeyValue::fromStoredOrDefault(c.text);
            EXPECT_EQ(fallback.rawValue(), "1179648__a");
            continue;
        }
        EXPECT_EQ(value->modifiers, *c.modifiers);
        EXPECT_EQ(value->character, c.character);
        EXPECT_EQ(value->seperator, "__");
    }
    EXPECT_EQ(HotkeyValue::fromStoredOrDefault(std::nullopt).rawValue(), "1179648__a");
}

TEST(HotkeyValue, TheDefaultRoundTripsAndDisplays) {
    const HotkeyValue value = HotkeyValue::defaultCaptureHotkey();
    EXPECT_EQ(value.rawValue(), "1179648__a");
    EXPECT_EQ(HotkeyValue::fromRawValue(value.rawValue())->rawValue(), "1179648__a");
    EXPECT_EQ(value.displayString(), "Super+Shift+A");
    // Underscore character survives the round trip.
    EXPECT_EQ(HotkeyValue::fromRawValue(HotkeyValue{HotkeyValue::kShift, "_"}.rawValue())->character, "_");
}

TEST(HotkeyValue, DisplayIsTheDesktopsShortcutTextWithSuperForTheLogoKey) {
    struct Case {
        std::uint64_t modifiers;
        std::string character;
        std::string display;
    };
    const Case cases[] = {
        {0, "a", "A"},
        {HotkeyValue::kCommand | HotkeyValue::kControl | HotkeyValue::kShift | HotkeyValue::kOption, "k", "Super+Ctrl+Alt+Shift+K"},
        {HotkeyValue::kShift | 0x10000, "a", "Shift+A"},  // Caps Lock bit kept but not shown
        {HotkeyValue::kControl, "5", "Ctrl+5"},
        {0, "Print", "Print"},
        {HotkeyValue::kShift, "Print", "Shift+Print"},
        {0, "F12", "F12"},
        {HotkeyValue::kControl | HotkeyValue::kOption, "F1", "Ctrl+Alt+F1"},
    };
    for (const Case& c : cases) {
        const HotkeyValue value{c.modifiers, c.character};
        EXPECT_EQ(value.displayString(), c.display) << c.character;
        const auto stored = HotkeyValue::fromRawValue(value.rawValue());
        EXPECT_EQ(stored->modifiers, c.modifiers);
        EXPECT_EQ(stored->character, c.character) << "named keys are kept whole";
    }
    // Only whole key names count: "Fx" and "F99" are characters, so their first one is kept.
    EXPECT_EQ(HotkeyValue::fromRawValue("262144__Fx")->character, "F");
    EXPECT_EQ(HotkeyValue::fromRawValue("262144__F99")->character, "F");
}

TEST(HotkeyValue, ChordUsesKeySymbolsAndSuperForCommand) {
    const auto chord = HotkeyValue::defaultCaptureHotkey().chord();
    EXPECT_EQ(chord.keySymbol, std::uint32_t('a'));
    EXPECT_EQ(chord.modifiers, Qt::MetaModifier | Qt::ShiftModifier);

    EXPECT_EQ((HotkeyValue{HotkeyValue::kControl | HotkeyValue::kOption, "K"}.chord().keySymbol), std::uint32_t('k'));
    EXPECT_EQ((HotkeyValue{HotkeyValue::kControl | HotkeyValue::kOption, "K"}.chord().modifiers), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ((HotkeyValue{HotkeyValue::kControl, "\u00E9"}.chord().keySymbol), 0xE9u);              // Latin-1 keysym
    EXPECT_EQ((HotkeyValue{HotkeyValue::kControl, "\u0436"}.chord().keySymbol), 0x1000436u);         // Unicode keysym
    EXPECT_EQ((HotkeyValue{HotkeyValue::kControl, "\x1B"}.chord().keySymbol), std::uint32_t('a'));  // names no key
    EXPECT_EQ((HotkeyValue{HotkeyValue::kControl, "e\u0301"}.chord().keySymbol), std::uint32_t('a'));
    EXPECT_EQ((HotkeyValue{0, "Print"}.chord().keySymbol), 0xff61u);
    EXPECT_EQ((HotkeyValue{0, "F1"}.chord().keySymbol), 0xffbeu);
    EXPECT_EQ((HotkeyValue{0, "F35"}.chord().keySymbol), 0xffe0u);
}

TEST(HotkeyRecorder, RequiresAModifierAndAKeyThatTypesExceptPrintAndFunctionKeys) {
    using Outcome = HotkeyRecording::Outcome;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        Outcome outcome;
        std::string raw;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier, Outcome::recorded, "1179648__a"},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, Outcome::recorded, "786432__k"},
        {Qt::Key_5, Qt::ControlModifier, Outcome::recorded, "262144__5"},
        {Qt::Key_A, Qt::NoModifier, Outcome::needsModifier, ""},        // a bare letter
        {Qt::Key_A, Qt::ShiftModifier, Outcome::needsModifier, ""},     // shift only types "A"
        {Qt::Key_Space, Qt::KeypadModifier, Outcome::needsModifier, ""},
        {Qt::Key_Shift, Qt::ShiftModifier, Outcome::modifierOnly, ""},
        {Qt::Key_Meta, Qt::MetaModifier, Outcome::modifierOnly, ""},
        {Qt::Key_Escape, Qt::ControlModifier, Outcome::unsupportedKey, ""},
        {Qt::Key_Print, Qt::NoModifier, Outcome::recorded, "0__Print"},     // the usual capture key, alone
        {Qt::Key_Print, Qt::ShiftModifier, Outcome::recorded, "131072__Print"},
        {Qt::Key_F5, Qt::NoModifier, Outcome::recorded, "0__F5"},
        {Qt::Key_F5, Qt::ControlModifier, Outcome::recorded, "262144__F5"},
        {Qt::Key_F35, Qt::NoModifier, Outcome::recorded, "0__F35"},
        {Qt::Key_Escape, Qt::NoModifier, Outcome::unsupportedKey, ""},
        {Qt::Key_Left, Qt::MetaModifier, Outcome::unsupportedKey, ""},
        {Qt::Key_Return, Qt::AltModifier, Outcome::unsupportedKey, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const HotkeyRecording recording = recordHotkey(c.key, c.modifiers);
        EXPECT_EQ(recording.outcome, c.outcome);
        EXPECT_EQ(recording.value.has_value(), c.outcome == Outcome::recorded);
        if (recording.value) {
            EXPECT_EQ(recording.value->rawValue(), c.raw);
        }
    }
}

}  // namespace
