#pragma once

// A deflate block for a run of filtered rows that are all zeros after their filter type byte
// (a row the same as the one above, under the "up" filter, or a black row under "none"): most of
// a screenshot's background. Each row is its type byte, one zero and copies of 258 bytes from
// one byte back, under a Huffman code of five symbols written here, which costs a few bytes a
// row; a general compressor spends far more time on such runs than they are worth.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuvlo::capture {

class ZeroRowsBlock {
public:
    // Appends to `out` one dynamic-code block holding `rows` rows of `rowBytes` bytes each (type
    // byte included, at least 2) whose type bytes are `types[0, rows)` (each 0 or 2: the filters
    // that leave such a row zeros), and the rest zeros.
    // `final`: the block ends the stream; otherwise an empty stored block follows it, so the
    // stream ends on a byte boundary and can be continued.
    static void append(std::vector<std::uint8_t>& out, const std::uint8_t* types, std::size_t rows, std::size_t rowBytes,
                       bool final);
};

}  // namespace nuvlo::capture
