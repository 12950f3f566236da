#include "OrvaneUI/Overlays/EmojiCatalogue.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "OrvaneEssentials/Emoji.h"

namespace orvane::ui {

namespace {

// The blocks that hold most emoji, each a group of its own, in the order a person looks for
// them; emoji of every other block go to "Other symbols".
constexpr std::array<const char*, 7> kBlockGroups{
    "Emoticons",
    "Supplemental_Symbols_and_Pictographs",
    "Symbols_and_Pictographs_Extended_A",
    "Miscellaneous_Symbols_and_Pictographs",
    "Transport_and_Map_Symbols",
    "Miscellaneous_Symbols",
    "Dingbats",
};
constexpr int kOtherGroup = static_cast<int>(kBlockGroups.size());
constexpr int kKeycapGroup = kOtherGroup + 1;
constexpr int kFlagGroup = kOtherGroup + 2;

constexpr UChar32 kRegionalIndicatorA = 0x1F1E6;

QString toQString(const icu::UnicodeString& text) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

QString characterName(UChar32 codePoint) {
    char buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(codePoint, U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0) return {};
    return QString::fromLatin1(buffer, length).toLower();
}

int blockGroup(UChar32 codePoint) {
    const char* block = u_getPropertyValueName(UCHAR_BLOCK, ublock_getCode(codePoint), U_LONG_PROPERTY_NAME);
    if (block == nullptr) return kOtherGroup;
    for (std::size_t index = 0; index < kBlockGroups.size(); ++index) {
        // ICU spells some of these with capitals inside ("Transport_And_Map_Symbols").
        if (QString::fromLatin1(block).compare(QLatin1String(kBlockGroups[index]), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(index);
        }
    }
    return kOtherGroup;
}

QString groupTitle(const char* block) { return QString::fromLatin1(block).replace(u'_', u' '); }

icu::UnicodeSet propertySet(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString(pattern), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("The system's ICU has no emoji data: ") + u_errorName(status));
    }
    return set;
}

QString flagName(const icu::UnicodeString& sequence) {
    const UChar32 first = sequence.char32At(0);
    const UChar32 second = sequence.char32At(sequence.moveIndex32(0, 1));
    const char region[3] = {static_cast<char>('A' + (first - kRegionalIndicatorA)), static_cast<char>('A' + (second - kRegionalIndicatorA)),
                            0};
    icu::UnicodeString country;
    icu::Locale("", region).getDisplayCountry(icu::Locale::getEnglish(), country);
    return QStringLiteral("flag: ") + (country.isEmpty() ? QString::fromLatin1(region) : toQString(country));
}

}  // namespace

const EmojiCatalogue& EmojiCatalogue::system() {
    static const EmojiCatalogue catalogue;
    return catalogue;
}

EmojiCatalogue::EmojiCatalogue() {
    for (const char* block : kBlockGroups) groups_.append(groupTitle(block));
    groups_ << QStringLiteral("Other symbols") << QStringLiteral("Keycaps") << QStringLiteral("Flags");

    struct Found {
        EmojiEntry entry;
        UChar32 first;
    };
    std::vector<Found> found;
    // The iterators only point at their sets: each set lives through its loop.
    const icu::UnicodeSet basic = propertySet(u"[:Basic_Emoji:]");
    const icu::UnicodeSet keycaps = propertySet(u"[:Emoji_Keycap_Sequence:]");
    const icu::UnicodeSet flags = propertySet(u"[:RGI_Emoji_Flag_Sequence:]");
    for (icu::UnicodeSetIterator it(basic); it.next();) {
        const UChar32 first = it.isString() ? it.getString().char32At(0) : it.getCodepoint();
        const icu::UnicodeString text = it.isString() ? it.getString() : icu::UnicodeString(first);
        found.push_back({{toQString(text), characterName(first), blockGroup(first)}, first});
    }
    for (icu::UnicodeSetIterator it(keycaps); it.next();) {
        if (!it.isString()) continue;
        const UChar32 first = it.getString().char32At(0);
        found.push_back({{toQString(it.getString()), QStringLiteral("keycap: ") + QString(QChar(first)), kKeycapGroup}, first});
    }
    for (icu::UnicodeSetIterator it(flags); it.next();) {
        if (!it.isString()) continue;
        found.push_back({{toQString(it.getString()), flagName(it.getString()), kFlagGroup}, it.getString().char32At(0)});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.entry.group != b.entry.group ? a.entry.group < b.entry.group : a.first < b.first;
    });
    entries_.reserve(found.size());
    for (auto& item : found) {
        // The picker reports only what the kit's emoji test accepts (it turns down a few early
        // symbols such as the watch): offer nothing it would then ignore.
        if (orvane::essentials::isEmoji(item.entry.emoji.toStdString())) entries_.push_back(std::move(item.entry));
    }
    nameStarts_.reserve(entries_.size());
    for (const auto& entry : entries_) {
        nameStarts_.push_back(foldedNames_.size());
        foldedNames_ += entry.name.toCaseFolded();
        foldedNames_ += u'\n';
    }
}

std::vector<const EmojiEntry*> EmojiCatalogue::matching(const QString& query) const {
    QStringList words = query.left(kMaxQueryLength).toCaseFolded().split(u' ', Qt::SkipEmptyParts);
    // A word inside another word of the query (or the same word again) narrows nothing more.
    words.removeDuplicates();
    const QStringList all = words;
    words.removeIf([&all](const QString& word) {
        return std::any_of(all.begin(), all.end(),
                           [&word](const QString& other) { return other.size() > word.size() && other.contains(word); });
    });
    std::vector<const EmojiEntry*> result;
    if (words.isEmpty()) {
        result.reserve(entries_.size());
        for (const auto& entry : entries_) result.push_back(&entry);
        return result;
    }
    // The longest word, the one fewest names hold, is looked for once through all the names
    // together (a word never holds the line break that ends each name); the other words only in
    // the names that held it, which are few.
    std::stable_sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QStringView names(foldedNames_);
    const auto nameOf = [&](std::size_t index) {
        return names.sliced(nameStarts_[index], (index + 1 < nameStarts_.size() ? nameStarts_[index + 1] : names.size()) - nameStarts_[index] - 1);
    };
    std::vector<std::size_t> candidates;
    for (qsizetype at = foldedNames_.indexOf(words.front()); at >= 0;) {
        const auto index = static_cast<std::size_t>(std::upper_bound(nameStarts_.begin(), nameStarts_.end(), at) - nameStarts_.begin()) - 1;
        candidates.push_back(index);
        // On from the next name: one find per name is enough.
        at = index + 1 < nameStarts_.size() ? foldedNames_.indexOf(words.front(), nameStarts_[index + 1]) : -1;
    }
    for (const std::size_t index : candidates) {
        const QStringView name = nameOf(index);
        if (std::all_of(words.begin() + 1, words.end(), [name](const QString& word) { return name.contains(word); })) {
            result.push_back(&entries_[index]);
        }
    }
    return result;
}

}  // namespace orvane::ui
