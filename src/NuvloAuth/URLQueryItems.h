#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvlo::auth {

// One item of a URL's query: "name=value", or a bare "name" without a value.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const URLQueryItem&) const = default;
};

// The query items of a URL text in their order, names and values percent-decoded ("+" stays a
// plus sign). An empty list when the URL has no query; nothing when the text is not a URL with a
// scheme or holds a broken percent escape. The fragment is not part of the query.
std::optional<std::vector<URLQueryItem>> urlQueryItems(std::string_view url);

// The first item named exactly `name` (case-sensitive), or null.
const URLQueryItem* firstQueryItem(const std::vector<URLQueryItem>& items, std::string_view name);

// The scheme of a URL text, lowercased ("nuvlo-capture" of "Nuvlo-Capture://callback"); nothing
// when the text does not start with a valid scheme and ":".
std::optional<std::string> urlScheme(std::string_view url);

// Whether `text` is a valid URL scheme (a letter, then letters, digits, "+", "-" or ".").
bool isValidURLScheme(std::string_view text);

}  // namespace nuvlo::auth
