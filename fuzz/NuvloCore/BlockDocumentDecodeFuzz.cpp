// Decodes arbitrary bytes as a post's block list. Only the decoder's own DecodingError is an
// expected outcome; anything else (another exception, a crash, a sanitizer report) is a bug.
// What decodes must encode, decode back equal with an equal hash, and survive the
// conversions.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/BlockConversions.h"
#include "NuvloCore/Hasher.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nuvlo::core;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<NuvloBlock> blocks;
    try {
        blocks = coding::decodeJSON<std::vector<NuvloBlock>>(text);
    } catch (const coding::DecodingError&) {
        return 0;
    }

    // A block of an unknown kind keeps its JSON as our writer writes it, so the first round trip
    // may normalise it (number forms); from then on decoding and encoding are stable.
    const auto encoded = coding::encodeJSON(blocks);
    const auto again = coding::decodeJSON<std::vector<NuvloBlock>>(encoded);
    check(coding::encodeJSON(again) == encoded);
    const auto third = coding::decodeJSON<std::vector<NuvloBlock>>(encoded);
    check(third == again);
    check(hashValues(third) == hashValues(again));

    std::size_t visited = 0;
    walkBlocks(blocks, [&](const NuvloBlock&) {
        ++visited;
        return true;
    });
    check(visited >= blocks.size());
    (void)plainText(blocks);
    (void)blocksFromAttributedText(attributedTextFromBlocks(blocks, 13));
    return 0;
}
