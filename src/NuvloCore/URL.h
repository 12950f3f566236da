#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {

class Hasher;

// A URL or relative reference that passed the URL parser, kept in the text it arrived in.
// On the wire it is a JSON string; text the parser rejects is data corrupted.
class URL {
public:
    // The parsed URL, or nothing when the text is no URI reference (spaces, bad escapes, ...).
    static std::optional<URL> parse(std::string_view text);

    const std::string& string() const noexcept { return text_; }
    bool operator==(const URL&) const = default;
    void hashInto(Hasher& hasher) const;

private:
    explicit URL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::URL);
