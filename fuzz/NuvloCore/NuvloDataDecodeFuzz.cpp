// Posts arrive from the service and from websocket events: any text must either decode or fail
// with a DecodingError, and a decoded post must encode and decode again to an equal post.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Workspace/NuvloData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nuvlo::core::coding;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nuvlo::core::NuvloData post;
    try {
        post = decodeJSON<nuvlo::core::NuvloData>(text);
    } catch (const DecodingError&) {
        return 0;
    }
    if (!(decodeJSON<nuvlo::core::NuvloData>(encodeJSON(post)) == post)) __builtin_trap();
    return 0;
}
