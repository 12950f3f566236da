/*
 * Converts a block between its JSON object and stored text. Encoding parses that text again, so it
 * must be valid JSON.
 */
#include "NuvloCore/Workspace/PostBlock.h"

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/JSONText.h"

namespace nuvlo::coding {

RawBlock Coder<RawBlock>::decode(const ValueReader& reader) {
    return RawBlock{serializeJSON(reader.object())};
}

boost::json::value Coder<RawBlock>::encode(const RawBlock& block) { return parseJSON(block.json); }

}  // namespace nuvlo::coding
