#include "Nuvlo_Capture/Shell/HotkeyValue.h"

#include "PlatformGui/Hotkey/HotkeyText.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <charconv>

namespace nuvlo::capture {

namespace {

// The first extended grapheme cluster of UTF-8 text.
std::string firstGrapheme(std::string_view text) {
    const QString string = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    const qsizetype end = finder.toNextBoundary();
    return string.left(end < 0 ? string.size() : end).toStdString();
}

// Unsigned decimal with at most one leading sign, as the settings' original reader accepts it;
// a minus sign only passes for zero.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

HotkeyValue HotkeyValue::defaultCaptureHotkey() { return HotkeyValue{kCommand | kShift, "a"}; }

std::string HotkeyValue::rawValue() const { return std::to_string(modifiers) + seperator + character; }

std::optional<HotkeyValue> HotkeyValue::fromRawValue(std::string_view text) {
    std::string_view first = text;
    std::string_view last = text;
    if (const auto at = text.find(kSeparator); at != std::string_view::npos) {
        first = text.substr(0, at);
        // Non-overlapping occurrences from the start: the last part follows the last separator
        // found that way, which is not always text.rfind (think "___").
        std::size_t from = at + kSeparator.size();
        for (auto next = text.find(kSeparator, from); next != std::string_view::npos; next = text.find(kSeparator, from)) {
            from = next + kSeparator.size();
        }
        last = text.substr(from);
    }
    if (last.empty()) return std::nullopt;
    const auto modifiers = parseUnsigned(first);
    if (!modifiers) return std::nullopt;
    // A key with a name of its own (Print, F5) is kept whole; no single character is such a name.
    const QString name = QString::fromUtf8(last.data(), qsizetype(last.size()));
    if (platformgui::keySymbolOfNamedKey(name)) return HotkeyValue{*modifiers, std::string(last)};
    return HotkeyValue{*modifiers, firstGrapheme(last)};
}

HotkeyValue HotkeyValue::fromStoredOrDefault(const std::optional<std::string>& text) {
    if (text) {
        if (auto value = fromRawValue(*text)) return *value;
    }
    return defaultCaptureHotkey();
}

std::string HotkeyValue::displayString() const { return platformgui::hotkeyText(chord()).toStdString(); }

platformgui::HotkeyChord HotkeyValue::chord() const {
    platformgui::HotkeyChord chord;
    const QString lower = QString::fromStdString(character).toLower();
    const QList<uint> codePoints = lower.toUcs4();
    if (const auto named = platformgui::keySymbolOfNamedKey(QString::fromStdString(character))) {
        chord.keySymbol = *named;
    // One printable code point names a key: Latin-1 key symbols equal their code point, the rest
    // of Unicode sits at 0x1000000 + code point.
    } else if (codePoints.size() == 1 && codePoints[0] >= 0x20 && codePoints[0] != 0x7F && !(codePoints[0] >= 0x80 && codePoints[0] < 0xA0)) {
        chord.keySymbol = codePoints[0] <= 0xFF ? codePoints[0] : 0x1000000 + codePoints[0];
    } else {
        chord.keySymbol = 'a';
    }
    if (modifiers & kControl) chord.modifiers |= Qt::ControlModifier;
    if (modifiers & kOption) chord.modifiers |= Qt::AltModifier;
    if (modifiers & kShift) chord.modifiers |= Qt::ShiftModifier;
    if (modifiers & kCommand) chord.modifiers |= Qt::MetaModifier;
    return chord;
}

}  // namespace nuvlo::capture
