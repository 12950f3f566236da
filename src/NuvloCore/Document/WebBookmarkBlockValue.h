#pragma once

#include <optional>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/URL.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::block {

// The page a link preview points to. Read from a bare string or an object; a link that is no
// URL is dropped, not an error. Always written as an object ({} without a url).
struct WebBookmarkBlockValue {
    std::optional<URL> url;

    bool operator==(const WebBookmarkBlockValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::WebBookmarkBlockValue);
