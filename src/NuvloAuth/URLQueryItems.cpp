/*
 * Reads schemes and query items straight from URL text. urlQueryItems first requires a scheme
 * through urlScheme, then cuts off the fragment, splits the query at "&" and each item at its
 * first "=", and percent-decodes the pieces last. One broken escape rejects the whole list, so
 * callers never see a partly read query.
 */
#include "NuvloAuth/URLQueryItems.h"

namespace nuvlo::auth {

namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" fails here (0 + 2 >= 2), while "%41" passes
        // and gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace

bool isValidURLScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text.front())) return false;
    for (const char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::optional<std::string> urlScheme(std::string_view url) {
    const std::size_t colon = url.find(':');
    // The first colon ends the scheme; with nothing before it, the empty scheme is refused.
    if (colon == std::string_view::npos || !isValidURLScheme(url.substr(0, colon))) return std::nullopt;
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return scheme;
}

std::optional<std::vector<URLQueryItem>> urlQueryItems(std::string_view url) {
    if (!urlScheme(url)) return std::nullopt;
    std::vector<URLQueryItem> items;
    const std::size_t hash = url.find('#');
    // Cut before looking for "?", since a "?" after "#" belongs to the fragment. Without a "#",
    // npos keeps the whole text.
    const std::string_view beforeFragment = url.substr(0, hash);
    const std::size_t question = beforeFragment.find('?');
    if (question == std::string_view::npos) return items;
    const std::string_view query = beforeFragment.substr(question + 1);
    std::size_t start = 0;
    // For "a=1&b" (size 5) start goes 0, 4, 6: the last item sets end to the size, so start passes
    // it and the loop stops.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view item = query.substr(start, end - start);
        // "a&&b" and a trailing "&" hold empty items; they name nothing and are skipped.
        if (!item.empty()) {
            const std::size_t equals = item.find('=');
            // Decoding after the split keeps an escaped "%26" or "%3D" inside its name or value.
            // Without "=", npos takes the whole item as the name.
            auto name = percentDecoded(item.substr(0, equals));
            if (!name) return std::nullopt;
            URLQueryItem parsed{std::move(*name), std::nullopt};
            if (equals != std::string_view::npos) {
                auto value = percentDecoded(item.substr(equals + 1));
                if (!value) return std::nullopt;
                parsed.value = std::move(*value);
            }
            items.push_back(std::move(parsed));
        }
        start = end + 1;
    }
    return items;
}

// The pointer refers into `items`, so it is valid only while that vector lives unchanged.
const URLQueryItem* firstQueryItem(const std::vector<URLQueryItem>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

}  // namespace nuvlo::auth
