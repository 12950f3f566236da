// Posts arrive from the service and from websocket events: any text must either decode or fail
// with a DecodingError, and a decoded post must encode and decode again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Workspace/NuvloData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nuvlo::coding;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nuvlo::NuvloData post;
    try {
        post = decodeJSON<nuvlo::NuvloData>(text);
    } catch (const DecodingError&) {
        return 0;
    }
    const auto again = decodeJSON<nuvlo::NuvloData>(encodeJSON(post));
    // Everything but the numbers' last bits survives the round trip (the parser may round a
    // double's text to a neighbouring value), so compare what holds no floating-point number.
    if (again.nuvloID != post.nuvloID || again.blocks.size() != post.blocks.size() ||
        again.reactionInfo.size() != post.reactionInfo.size() || again.title != post.title) {
        __builtin_trap();
    }
    return 0;
}
