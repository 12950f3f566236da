#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"

#include <QString>

#include <algorithm>
#include <map>

#include "Nuvlo_Capture/Recognition/FunctionWords.h"
#include "Nuvlo_Capture/Recognition/LatinLetters.h"

namespace nuvlo::capture {

namespace {

// The languages each script is read with, most used first. The Latin and Han rows are the
// default set the package recommends; the rest read with whatever of them the user installed.
const std::map<std::string, std::vector<std::string>>& scriptTable() {
    static const std::map<std::string, std::vector<std::string>> table{
        {"Latin", {"eng", "fra", "ita", "deu", "spa", "por", "nld", "pol", "ces", "slk", "tur", "vie", "swe"}},
        {"Han", {"chi_sim", "chi_tra"}},
        {"Japanese", {"jpn", "chi_sim"}},
        {"Katakana", {"jpn"}},
        {"Hiragana", {"jpn"}},
        {"Korean", {"kor"}},
        {"Hangul", {"kor"}},
        {"Cyrillic", {"rus", "ukr", "bel", "bul", "srp", "mkd"}},
        {"Arabic", {"ara", "fas", "urd"}},
        {"Hebrew", {"heb"}},
        {"Greek", {"ell"}},
        {"Devanagari", {"hin", "mar", "nep"}},
        {"Thai", {"tha"}},
    };
    return table;
}

// Letters of a script's languages that a Latin reading keeps, as look-alikes: where at least
// `share` of the letters read are among them, the text is in that language rather than the
// script's commonest (Ukrainian writes і and ї, which Russian lacks).
struct TellingLetters {
    const char* script;
    const char* letters;
    double share;
    const char* language;
};
constexpr TellingLetters kTellingLetters[] = {
    {"Cyrillic", "iIïÏ", 0.06, "ukr"},
};

bool contains(const std::vector<std::string>& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// The language the letters of `read` point to among `script`'s; empty where none does.
std::string toldByLetters(const std::string& script, const std::string& read) {
    const QString text = QString::fromStdString(read);
    const auto letters = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    for (const TellingLetters& telling : kTellingLetters) {
        if (script != telling.script || letters == 0) continue;
        const QString own = QString::fromUtf8(telling.letters);
        const auto told = std::count_if(text.begin(), text.end(), [&](QChar c) { return own.contains(c); });
        if (static_cast<double>(told) >= telling.share * static_cast<double>(letters)) return telling.language;
    }
    return {};
}

}  // namespace

std::string ScriptLanguages::installedFor(const std::string& script, const std::vector<std::string>& installed,
                                          const std::vector<std::string>& preferred) {
    const auto row = scriptTable().find(script);
    if (row == scriptTable().end()) return {};
    std::vector<std::string> codes;
    for (const auto& code : preferred) {
        if (contains(row->second, code) && contains(installed, code) && !contains(codes, code)) codes.push_back(code);
    }
    for (const auto& code : row->second) {
        if (contains(installed, code) && !contains(codes, code)) codes.push_back(code);
    }
    std::string joined;
    for (const auto& code : codes) joined += (joined.empty() ? "" : "+") + code;
    return joined;
}

bool ScriptLanguages::isKnown(const std::string& script) { return scriptTable().contains(script); }

std::vector<std::string> ScriptLanguages::scripts() {
    std::vector<std::string> names;
    for (const auto& row : scriptTable()) names.push_back(row.first);
    return names;
}

std::string ScriptLanguages::plainLatinLanguage(const std::string& read) {
    if (std::string plain = FunctionWords::plainLanguage(read); !plain.empty()) return plain;
    return LatinLetters::plainLanguage(read);
}

std::string ScriptLanguages::missingFor(const std::string& script, const std::string& read, const std::vector<std::string>& installed,
                                        const std::vector<std::string>& preferred) {
    // Latin text reads with any installed Latin language, losing only the letters it lacks: a
    // language is missing where the words are plainly another's, by their commonest words, or,
    // where too few of those are read (labels, a table, comments in code), by their letters.
    if (script == "Latin") {
        const std::string language = plainLatinLanguage(read);
        return contains(installed, language) ? std::string() : language;
    }
    const auto row = scriptTable().find(script);
    if (row == scriptTable().end() || !installedFor(script, installed, preferred).empty()) return {};
    for (const auto& code : preferred) {
        if (contains(row->second, code)) return code;
    }
    if (const std::string told = toldByLetters(script, read); !told.empty()) return told;
    return row->second.front();
}

std::string ScriptLanguages::packageOf(const std::string& code) {
    std::string package = "tesseract-ocr-" + code;
    std::replace(package.begin(), package.end(), '_', '-');
    return package;
}

}  // namespace nuvlo::capture
