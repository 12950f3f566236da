#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo {

// A link parsed from text: an absolute URL or a relative reference. It keeps the text it was
// parsed from, so a URL encodes back exactly as it came. Coded as a JSON string; a string that
// does not parse is data corrupted.
class URL {
public:
    // Nothing for the empty text and for text that is not a URI reference (spaces, stray "%").
    static std::optional<URL> parse(std::string_view text);

    const std::string& text() const noexcept { return text_; }

    bool operator==(const URL&) const = default;
    std::size_t hashValue() const { return std::hash<std::string>{}(text_); }

private:
    explicit URL(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace nuvlo

NUVLO_DECLARE_CODER(nuvlo::URL);

template <>
struct std::hash<nuvlo::URL> {
    std::size_t operator()(const nuvlo::URL& url) const { return url.hashValue(); }
};
