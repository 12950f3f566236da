#pragma once

// Tesseract names what an engine loads by codes joined with '+' ("eng+deu", "chi_sim+chi_tra"):
// the recogniser keeps its language lists in that form, as the engines take them.

#include <string>
#include <vector>

namespace nuvlo::capture {

struct LanguageCodes {
    // The '+'-joined `codes` one by one, and back.
    static std::vector<std::string> split(const std::string& codes);
    static std::string join(const std::vector<std::string>& codes);
    // Whether `code` is one of the '+'-joined `codes`.
    static bool isListed(const std::string& codes, const std::string& code);
    // Whether `code` is among `installed`.
    static bool isInstalled(const std::vector<std::string>& installed, const std::string& code);
};

}  // namespace nuvlo::capture
