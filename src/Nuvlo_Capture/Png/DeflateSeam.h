#pragma once

// Joining raw deflate streams that were compressed separately into one stream. A whole-buffer
// compressor ends every stream with a final block; to let another stream follow, that block's
// final flag is cleared and an empty stored block is added, which brings the stream to a byte
// boundary. Finding the final block needs a walk over every block's codes (nothing is written
// out), far cheaper than decompressing.

#include <cstddef>
#include <cstdint>

namespace nuvlo::capture {

class DeflateSeam {
public:
    // Makes the complete raw deflate stream in `stream[0, size)` continuable: clears its final
    // flag and ends it with an empty stored block. Writes at most 5 bytes past `size` (the
    // buffer must have room for them) and returns the new size, or 0 when the bytes are not one
    // complete, valid deflate stream (then the buffer's contents are unspecified).
    static std::size_t openEnd(std::uint8_t* stream, std::size_t size);

    // Bytes `openEnd` may add to a stream.
    static constexpr std::size_t kAddedBytes = 5;
};

}  // namespace nuvlo::capture
