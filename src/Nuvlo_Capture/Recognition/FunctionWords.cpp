#include "Nuvlo_Capture/Recognition/FunctionWords.h"

#include <QString>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>

namespace nuvlo::capture {

namespace {

// Frequent unaccented words of each language; a word two of them share counts for both (the
// commonest shared ones, "de", "la", "a", are left out: every one of them has them).
const std::map<std::string, std::set<QString>>& functionWords() {
    static const std::map<std::string, std::set<QString>> table{
        {"eng", {"the", "and", "of", "to", "is", "that", "for", "with", "this", "was", "are", "by", "from", "you", "we"}},
        {"deu", {"der", "die", "das", "und", "ist", "nicht", "mit", "auf", "wir", "ich", "sie", "den", "von", "zu", "ein", "eine", "es", "bitte"}},
        {"fra", {"le", "les", "des", "et", "est", "une", "du", "pour", "que", "vous", "nous", "dans", "sur", "pas", "au", "aux"}},
        {"spa", {"el", "del", "los", "las", "y", "que", "por", "con", "para", "una", "es", "al", "su", "lo"}},
        {"ita", {"il", "di", "che", "per", "gli", "della", "del", "non", "sono", "una", "con", "al", "nel"}},
        {"por", {"o", "os", "do", "da", "dos", "das", "em", "um", "uma", "para", "com", "no", "na", "que"}},
        {"nld", {"het", "een", "van", "en", "is", "niet", "met", "op", "voor", "zijn", "ik", "wij", "dat"}},
    };
    return table;
}

}  // namespace

std::vector<std::string> FunctionWords::ranked(const std::string& text, const std::vector<std::string>& codes) {
    const QStringList words = QString::fromStdString(text).toLower().split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts);
    std::map<std::string, int> hits;
    for (const auto& code : codes) {
        const auto row = functionWords().find(code);
        if (row == functionWords().end()) continue;
        for (const QString& word : words) hits[code] += row->second.contains(word) ? 1 : 0;
    }
    std::vector<std::string> ranked = codes;
    std::stable_sort(ranked.begin(), ranked.end(), [&](const std::string& a, const std::string& b) { return hits[a] > hits[b]; });
    return ranked;
}

}  // namespace nuvlo::capture
