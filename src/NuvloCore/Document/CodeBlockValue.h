#pragma once

#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::block {

// The language of a code block. Read from a bare string or an object whose "language" may be
// missing ("plain" then); always written as an object.
struct CodeBlockValue {
    std::string language = "plain";

    bool operator==(const CodeBlockValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::CodeBlockValue);
