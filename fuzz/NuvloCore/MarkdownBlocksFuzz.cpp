// Reads arbitrary bytes as Markdown into blocks; it must never fail or crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/BlockConversions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nuvlo::core;
    const std::string_view markdown(reinterpret_cast<const char*>(data), size);
    const auto blocks = blocksFromMarkdown(markdown);
    // Whatever comes out is a valid document.
    (void)coding::decodeJSON<std::vector<NuvloBlock>>(coding::encodeJSON(blocks));
    return 0;
}
