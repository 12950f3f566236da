#include "Nuvlo_Capture/Recognition/LookAlikeLetters.h"

#include <QChar>
#include <QString>

#include <map>
#include <vector>

namespace nuvlo::capture {

namespace {

// Letters drawn alike in the common sans and serif faces of screens, Latin first.
constexpr std::pair<char32_t, char32_t> kTwins[] = {
    {U'A', U'А'}, {U'B', U'В'}, {U'C', U'С'}, {U'E', U'Е'}, {U'H', U'Н'}, {U'K', U'К'}, {U'M', U'М'}, {U'O', U'О'},
    {U'P', U'Р'}, {U'T', U'Т'}, {U'X', U'Х'}, {U'a', U'а'}, {U'c', U'с'}, {U'e', U'е'}, {U'o', U'о'}, {U'p', U'р'},
    {U'x', U'х'}, {U'y', U'у'},
};

enum class Script { none, latin, cyrillic };

Script scriptOf(char32_t c) {
    switch (QChar::script(c)) {
        case QChar::Script_Latin: return Script::latin;
        case QChar::Script_Cyrillic: return Script::cyrillic;
        default: return Script::none;
    }
}

// The look-alike of `c` in the other script; 0 where it has none.
char32_t twinOf(char32_t c) {
    for (const auto& [latin, cyrillic] : kTwins) {
        if (c == latin) return cyrillic;
        if (c == cyrillic) return latin;
    }
    return 0;
}

bool isSpace(char32_t c) { return QChar::isSpace(c); }

// Whether every letter of the word has a look-alike (and it has a letter at all).
bool onlyTwins(const std::u32string& word) {
    bool letters = false;
    for (const char32_t c : word) {
        if (!QChar::isLetter(c)) continue;
        if (twinOf(c) == 0) return false;
        letters = true;
    }
    return letters;
}

}  // namespace

std::string LookAlikeLetters::settle(const std::string& line) {
    const std::u32string text = QString::fromStdString(line).toStdU32String();
    // The words, as [begin, end) stretches between white space.
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::size_t k = 0; k < text.size();) {
        if (isSpace(text[k])) {
            ++k;
            continue;
        }
        const std::size_t begin = k;
        while (k < text.size() && !isSpace(text[k])) ++k;
        words.emplace_back(begin, k);
    }
    // The script of the words that tell it.
    std::map<Script, int> told;
    for (const auto& [begin, end] : words) {
        const std::u32string word = text.substr(begin, end - begin);
        if (onlyTwins(word)) continue;
        for (const char32_t c : word) {
            if (QChar::isLetter(c)) ++told[scriptOf(c)];
        }
    }
    Script plain = Script::none;
    if (told[Script::latin] >= kLeastPlainLetters && told[Script::cyrillic] == 0) plain = Script::latin;
    if (told[Script::cyrillic] >= kLeastPlainLetters && told[Script::latin] == 0) plain = Script::cyrillic;
    if (plain == Script::none) return line;

    std::u32string settled = text;
    bool changed = false;
    for (const auto& [begin, end] : words) {
        if (!onlyTwins(text.substr(begin, end - begin))) continue;
        for (std::size_t k = begin; k < end; ++k) {
            if (QChar::isLetter(settled[k]) && scriptOf(settled[k]) != plain) {
                settled[k] = twinOf(settled[k]);
                changed = true;
            }
        }
    }
    return changed ? QString::fromStdU32String(settled).toStdString() : line;
}

}  // namespace nuvlo::capture
