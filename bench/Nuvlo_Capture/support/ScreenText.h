#pragma once

// The text of a language's generated screens, taken from what Debian installs, never picked by
// hand: the translated messages of every gettext catalogue under /usr/share/locale/<language>
// (menus, dialogs, errors, the iso-codes names of countries and languages) and the words of its
// Hunspell dictionary. What a screen shows is drawn from these with the screen's seed.

#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <random>

#include "MessageCatalog.h"
#include "ScreenLanguages.h"
#include "WordList.h"

namespace nuvlo::bench {

using ScreenRandom = std::mt19937_64;

// A number in [0, bound) from `random`, the same on every platform (the standard distributions'
// results are the library's choice).
inline std::size_t pick(ScreenRandom& random, std::size_t bound) { return bound ? static_cast<std::size_t>(random() % bound) : 0; }

template <class List>
const auto& pickFrom(ScreenRandom& random, const List& list) {
    return list[static_cast<qsizetype>(pick(random, static_cast<std::size_t>(list.size())))];
}

// Whether `ucs4` is written in one of `scripts`; the Common script (digits, punctuation) is
// nobody's.
inline bool inScripts(char32_t ucs4, const std::vector<QChar::Script>& scripts) {
    return std::find(scripts.begin(), scripts.end(), QChar::script(ucs4)) != scripts.end();
}

// A catalogue message as a screen would show it, or nothing where it is no such text: messages
// with placeholders, markup, keyboard accelerators, paths or several lines are left out (a
// program fills or strips those before they are seen), as are messages mostly in another script
// (untranslated English in a Russian catalogue) or with symbols the peer's models cannot write.
// Direction marks and joiners are dropped: no recogniser writes them.
inline std::optional<QString> screenPhrase(const QString& message, const ScreenLanguage& language, int maxLength = 90) {
    QString text = message.normalized(QString::NormalizationForm_C);
    static const QString kDropped = QStringLiteral("\u200B\u200C\u200D\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\uFEFF");
    text.removeIf([](QChar c) { return kDropped.contains(c); });
    text = text.trimmed();
    static const QString kRefused = QStringLiteral("%{}<>\\_&@`$|~^[]=#*/\t\r\n\"");
    int letters = 0, ownLetters = 0;
    const std::u32string points = text.toStdU32String();
    if (points.size() < 3 || points.size() > static_cast<std::size_t>(maxLength)) return std::nullopt;
    for (const char32_t c : points) {
        if (c < 0x10000 && kRefused.contains(QChar(static_cast<char16_t>(c)))) return std::nullopt;
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Symbol_Other || category == QChar::Symbol_Modifier || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Other_PrivateUse || category == QChar::Other_Surrogate ||
            category == QChar::Other_NotAssigned || category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            return std::nullopt;
        }
        if (QChar::isLetter(c)) {
            ++letters;
            if (inScripts(c, language.scripts)) ++ownLetters;
        }
    }
    if (letters < 2 || ownLetters * 10 < letters * 7) return std::nullopt;
    // Two spaces in a row are a layout of their own, not words.
    if (text.contains(QLatin1String("  "))) return std::nullopt;
    return text;
}

// A language's text, sorted into what the layouts need.
struct ScreenText {
    QStringList sentences;    // messages of several words (or, unspaced, of eight characters and more)
    QStringList labels;       // short messages: menu items, column heads, buttons
    QStringList words;        // dictionary words in the language's script
    QStringList identifiers;  // lower-case English words of the catalogues' originals, for code
    QStringList problems;     // files that could not be read, with why: printed, never hidden

    bool usable() const { return sentences.size() >= 20 && labels.size() >= 20; }
};

// Sorts accepted phrases; separate from the reading so that a test can give its own.
inline void addPhrase(ScreenText& text, const QString& phrase, const ScreenLanguage& language) {
    const bool sentence = language.unspaced ? phrase.size() >= 8 : phrase.count(' ') >= 2;
    (sentence ? text.sentences : text.labels).push_back(phrase);
}

// Reads the language's catalogues under `localeFolder` and its dictionary under
// `dictionaryFolder`, in file-name order, so that one seed gives one screen on one machine.
// Files that cannot be read are listed in `problems` and skipped: a broken file of another
// package must not stop the benchmark.
inline ScreenText loadScreenText(const ScreenLanguage& language, const QString& localeFolder = QStringLiteral("/usr/share/locale"),
                                 const QString& dictionaryFolder = QStringLiteral("/usr/share/hunspell")) {
    ScreenText text;
    // English is the catalogues' original language: the originals of a well-translated
    // language's catalogues are the English messages of the same programs.
    const QString folder = localeFolder + '/' + (language.useOriginals ? QStringLiteral("de") : language.code) + "/LC_MESSAGES";
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.mo")}, QDir::Files, QDir::Name);
    QSet<QString> seen, seenIdentifiers;
    for (const QString& file : files) {
        std::vector<CatalogEntry> entries;
        try {
            entries = readMessageCatalog(folder + '/' + file);
        } catch (const MessageCatalogError& error) {
            text.problems.push_back(file + ": " + QString::fromStdString(error.what()));
            continue;
        }
        for (const auto& entry : entries) {
            for (const QString& word : entry.original.split(' ', Qt::SkipEmptyParts)) {
                const QString lower = word.toLower();
                if (lower.size() >= 3 && lower.size() <= 12 &&
                    std::all_of(lower.begin(), lower.end(), [](QChar c) { return c >= 'a' && c <= 'z'; }) &&
                    !seenIdentifiers.contains(lower)) {
                    seenIdentifiers.insert(lower);
                    text.identifiers.push_back(lower);
                }
            }
            if (!language.useOriginals && entry.translation == entry.original) continue;
            const auto phrase = screenPhrase(language.useOriginals ? entry.original : entry.translation, language);
            if (!phrase || seen.contains(*phrase)) continue;
            seen.insert(*phrase);
            addPhrase(text, *phrase, language);
        }
    }
    if (!language.dictionary.isEmpty()) {
        const QStringList dictionaries =
            QDir(dictionaryFolder).entryList({language.dictionary + ".dic", language.dictionary + "_*.dic"}, QDir::Files, QDir::Name);
        if (!dictionaries.isEmpty()) {
            try {
                for (const QString& word : readWordList(dictionaryFolder, dictionaries.front().chopped(4))) {
                    const auto accepted = screenPhrase(word, language, 16);
                    if (accepted && !accepted->contains(' ') && std::all_of(accepted->begin(), accepted->end(), [](QChar c) { return c.isLetter() || c.isMark() || c == '-' || c == '\''; })) {
                        text.words.push_back(*accepted);
                    }
                }
            } catch (const WordListError& error) {
                text.problems.push_back(dictionaries.front() + ": " + QString::fromStdString(error.what()));
            }
        }
    }
    // Without a dictionary, the words of the messages stand in (unspaced scripts: short labels).
    if (text.words.size() < 50) {
        for (const QString& phrase : text.sentences + text.labels) {
            if (language.unspaced) {
                if (phrase.size() <= 6) text.words.push_back(phrase);
                continue;
            }
            for (const QString& word : phrase.split(' ', Qt::SkipEmptyParts)) {
                if (word.size() >= 3 && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter() || c.isMark(); })) {
                    text.words.push_back(word);
                }
            }
        }
    }
    return text;
}

}  // namespace nuvlo::bench
