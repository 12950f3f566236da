#include "Nuvlo_Capture/Recognition/LanguageCodes.h"

#include <algorithm>

namespace nuvlo::capture {

std::vector<std::string> LanguageCodes::split(const std::string& codes) {
    std::vector<std::string> split;
    for (std::size_t from = 0; from < codes.size();) {
        const std::size_t plus = std::min(codes.find('+', from), codes.size());
        if (plus > from) split.push_back(codes.substr(from, plus - from));
        from = plus + 1;
    }
    return split;
}

std::string LanguageCodes::join(const std::vector<std::string>& codes) {
    std::string joined;
    for (const auto& code : codes) joined += (joined.empty() ? "" : "+") + code;
    return joined;
}

bool LanguageCodes::isListed(const std::string& codes, const std::string& code) {
    return ("+" + codes + "+").find("+" + code + "+") != std::string::npos;
}

bool LanguageCodes::isInstalled(const std::vector<std::string>& installed, const std::string& code) {
    return std::find(installed.begin(), installed.end(), code) != installed.end();
}

}  // namespace nuvlo::capture
