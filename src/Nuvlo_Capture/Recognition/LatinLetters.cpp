#include "Nuvlo_Capture/Recognition/LatinLetters.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Nuvlo_Capture/Recognition/FunctionWords.h"

namespace nuvlo::capture {

namespace {

struct LetterFrequencies {
    const char* language;
    // The cost of a triple the list leaves out.
    int unlisted;
    // "abc12 ...": each triple ('_' where a word starts or ends) and its cost, a tenth of a nat
    // of its negative log share of the language's triples.
    const char* listed;
};

constexpr LetterFrequencies kLetterFrequencies[] = {
#include "Nuvlo_Capture/Recognition/LatinLetterFrequencies.inc"
};

// Languages whose words are so near (shared stems, endings a letter apart) that the triples of a
// short text tell them apart from every other language plainly, but seldom from each other: the
// text goes to the pair, and the pair's commonest words, or else the likelier letters, choose.
constexpr std::pair<const char*, const char*> kNearLanguages[] = {
    {"ces", "slk"},
};

// The language `language`'s letters are near to; empty where none is.
std::string nearTo(const std::string& language) {
    for (const auto& [one, other] : kNearLanguages) {
        if (language == one) return other;
        if (language == other) return one;
    }
    return {};
}

struct LetterModel {
    int unlisted = 0;
    std::unordered_map<std::string, int> cost;
};

const std::map<std::string, LetterModel>& letterModels() {
    static const std::map<std::string, LetterModel> models = [] {
        std::map<std::string, LetterModel> parsed;
        for (const LetterFrequencies& row : kLetterFrequencies) {
            LetterModel& model = parsed[row.language];
            model.unlisted = row.unlisted;
            for (const QString& entry : QString::fromLatin1(row.listed).split(' ', Qt::SkipEmptyParts)) {
                model.cost[entry.left(3).toStdString()] = entry.mid(3).toInt();
            }
        }
        return parsed;
    }();
    return models;
}

// A triple of a word; `startsForeignWord`: the first of a word with letters English does not
// write (the English data reads "é", and look-alikes of other accented letters, into other
// languages' words).
struct Triple {
    std::string letters;
    bool startsForeignWord;
};

// The letter triples of `text`'s Latin words, lower case, their accents and strokes taken off as
// the table's were; words with other letters (another script, a digit's look-alike) are left out.
std::vector<Triple> triplesOf(const std::string& text) {
    static const QRegularExpression between(QStringLiteral("[^\\p{L}\\p{M}]+"));
    static const std::map<QChar, QChar> stroked{{u'ł', u'l'}, {u'ı', u'i'}, {u'đ', u'd'}, {u'ø', u'o'}};
    std::vector<Triple> triples;
    for (const QString& word : QString::fromStdString(text).toLower().split(between, Qt::SkipEmptyParts)) {
        const bool foreign = std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() > 0x7f; });
        QString plain = word.normalized(QString::NormalizationForm_D);
        plain.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
        for (QChar& c : plain) {
            if (const auto unstroked = stroked.find(c); unstroked != stroked.end()) c = unstroked->second;
        }
        if (!std::all_of(plain.begin(), plain.end(), [](QChar c) { return c >= u'a' && c <= u'z'; })) continue;
        const std::string padded = "_" + plain.toStdString() + "_";
        for (std::size_t i = 0; i + 3 <= padded.size(); ++i) triples.push_back({padded.substr(i, 3), foreign && i == 0});
    }
    return triples;
}

// What `triples` cost in `language`'s letters, in tenths of a nat.
long costOf(const std::vector<Triple>& triples, const std::string& language, const LetterModel& model) {
    long cost = 0;
    for (const Triple& triple : triples) {
        const auto listed = model.cost.find(triple.letters);
        cost += listed == model.cost.end() ? model.unlisted : listed->second;
        if (triple.startsForeignWord && language == "eng") cost += LatinLetters::kForeignWordInEnglish;
    }
    return cost;
}

}  // namespace

std::vector<std::string> LatinLetters::ranked(const std::string& text, const std::vector<std::string>& codes) {
    const std::vector<Triple> triples = triplesOf(text);
    std::map<std::string, long> costs;
    for (const auto& code : codes) {
        const auto model = letterModels().find(code);
        costs[code] = model == letterModels().end() ? std::numeric_limits<long>::max() : costOf(triples, code, model->second);
    }
    std::vector<std::string> ranked = codes;
    std::stable_sort(ranked.begin(), ranked.end(), [&](const std::string& a, const std::string& b) { return costs[a] < costs[b]; });
    return ranked;
}

std::string LatinLetters::plainLanguage(const std::string& text) {
    const std::vector<Triple> triples = triplesOf(text);
    if (static_cast<int>(triples.size()) < kLeastTriples) return {};
    std::map<std::string, long> costs;
    std::string likeliest;
    for (const auto& [language, model] : letterModels()) {
        costs[language] = costOf(triples, language, model);
        if (likeliest.empty() || costs[language] < costs[likeliest]) likeliest = language;
    }
    // Plainly likelier than every language but its near one.
    const std::string near = nearTo(likeliest);
    long next = std::numeric_limits<long>::max();
    for (const auto& [language, cost] : costs) {
        if (language != likeliest && language != near) next = std::min(next, cost);
    }
    const bool plainly = next - costs[likeliest] >= static_cast<long>(kPlainGap) * static_cast<long>(triples.size());
    if (!plainly || likeliest == "eng") return {};
    // Of a near pair, the one with more of the commonest words the two do not share (the shared
    // ones count for both); on a tie, the one of likelier letters.
    const std::string named = !near.empty() && FunctionWords::hits(text, near) > FunctionWords::hits(text, likeliest) ? near : likeliest;
    // The commonest words the text has, a few, being mostly another language's: an English text
    // naming things in another (places, dishes, people), or a language the letters' table lacks
    // whose letters are near one it has (Dutch's near German's). One such word is a name or a
    // misreading as often.
    const std::string byWords = FunctionWords::likeliest(text, FunctionWords::languages());
    const auto words = std::count_if(triples.begin(), triples.end(), [](const Triple& triple) { return triple.letters.front() == '_'; });
    const int otherHits = byWords.empty() || byWords == likeliest || byWords == near ? 0 : FunctionWords::hits(text, byWords);
    const bool anotherLanguagesWords = otherHits >= kLeastOtherFunctionWords || otherHits * kWordsForOneFunctionWord >= words;
    return anotherLanguagesWords ? std::string() : named;
}

}  // namespace nuvlo::capture
