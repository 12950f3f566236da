#pragma once

#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo {
class Hasher;
}

namespace nuvlo::block {

// The language of a code block. Read from a bare string or an object whose "language" may be
// missing ("plain" then); always written as an object.
struct CodeBlockValue {
    std::string language = "plain";

    bool operator==(const CodeBlockValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::block

NUVLO_DECLARE_CODER(nuvlo::block::CodeBlockValue);
