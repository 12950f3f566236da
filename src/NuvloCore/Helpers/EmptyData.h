#pragma once

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo {

// A payload without fields: encodes as {} and decodes from any JSON value, null included.
struct EmptyData {
    friend bool operator==(EmptyData, EmptyData) = default;
};

}  // namespace nuvlo

NUVLO_DECLARE_CODER(nuvlo::EmptyData);
