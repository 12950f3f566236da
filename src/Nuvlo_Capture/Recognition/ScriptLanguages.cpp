#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"

#include <algorithm>
#include <map>

namespace nuvlo::capture {

namespace {

// The languages each script is read with, most used first. The Latin and Han rows are the
// default set the package recommends; the rest read with whatever of them the user installed.
const std::map<std::string, std::vector<std::string>>& scriptTable() {
    static const std::map<std::string, std::vector<std::string>> table{
        {"Latin", {"eng", "fra", "ita", "deu", "spa", "por", "nld", "pol", "swe"}},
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

bool contains(const std::vector<std::string>& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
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

std::vector<std::string> ScriptLanguages::scripts() {
    std::vector<std::string> names;
    for (const auto& row : scriptTable()) names.push_back(row.first);
    return names;
}

std::string ScriptLanguages::packageFor(const std::string& script) {
    const auto row = scriptTable().find(script);
    if (row == scriptTable().end()) return {};
    std::string package = "tesseract-ocr-" + row->second.front();
    std::replace(package.begin(), package.end(), '_', '-');
    return package;
}

}  // namespace nuvlo::capture
