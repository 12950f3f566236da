#include "Nuvlo_Capture/Png/ZeroRowsBlock.h"

#include <array>

namespace nuvlo::capture {

namespace {

// Least significant bit first, as deflate packs its bits.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint32_t value, unsigned bits) {
        buffer_ |= std::uint64_t{value} << count_;
        count_ += bits;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }
    // A Huffman code goes out most significant bit first.
    void putCode(std::uint32_t code, unsigned length) {
        std::uint32_t reversed = 0;
        for (unsigned i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    }
    void alignToByte() {
        if (count_) put(0, 8 - count_);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// The canonical codes of a code given by its lengths.
template <std::size_t N>
std::array<std::uint16_t, N> canonicalCodes(const std::array<std::uint8_t, N>& lengths) {
    std::array<unsigned, 16> count{};
    for (const auto length : lengths) ++count[length];
    count[0] = 0;
    std::array<unsigned, 16> next{};
    for (unsigned length = 1, code = 0; length < 16; ++length) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    std::array<std::uint16_t, N> codes{};
    for (std::size_t s = 0; s < N; ++s) {
        if (lengths[s]) codes[s] = static_cast<std::uint16_t>(next[lengths[s]]++);
    }
    return codes;
}

struct LengthSymbol {
    unsigned symbol, extraBits, extra;
};

// The length symbol of a match of 3 to 258 bytes, with its extra bits.
LengthSymbol lengthSymbol(unsigned length) {
    static constexpr std::array<std::uint16_t, 29> kBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<std::uint8_t, 29> kExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    unsigned index = kBase.size() - 1;
    while (kBase[index] > length) --index;
    if (length == 258) index = 28;
    else if (index == 28) index = 27;  // 258 has its own symbol; 227-257 are 284's
    return {257 + index, kExtraBits[index], length - kBase[index]};
}

}  // namespace

void ZeroRowsBlock::append(std::vector<std::uint8_t>& out, const std::uint8_t* types, std::size_t rows, std::size_t rowBytes,
                           bool final) {
    // A row: its type, one literal zero, then copies from one byte back: `fullCopies` of 258
    // bytes and what remains, as one shorter copy or (under 3 bytes) as literal zeros.
    const std::size_t copied = rowBytes - 2;
    const std::size_t fullCopies = copied / 258;
    const auto rest = static_cast<unsigned>(copied % 258);
    const bool restIsCopy = rest >= 3;
    const LengthSymbol restSymbol = lengthSymbol(restIsCopy ? rest : 3);

    // Literal/length code: the 258-byte copy gets one bit, the rest three (or two for the zero
    // when there is no shorter copy), which fills the code exactly.
    std::array<std::uint8_t, 286> literalLengths{};
    literalLengths[285] = 1;
    literalLengths[2] = 3;
    literalLengths[256] = 3;
    if (restIsCopy) {
        literalLengths[0] = 3;
        literalLengths[restSymbol.symbol] = 3;
    } else {
        literalLengths[0] = 2;
    }
    const auto literalCodes = canonicalCodes(literalLengths);
    // Two distance codes of one bit each (a complete code, which every decoder takes); only the
    // first, distance 1, is used.
    const std::array<std::uint8_t, 2> distanceLengths{1, 1};

    // The code lengths themselves go out under a code of their own: the values 0-3, and 17 and 18
    // for runs of zeros.
    std::array<std::uint8_t, 19> lengthCodeLengths{};
    lengthCodeLengths[18] = 2;
    lengthCodeLengths[0] = 2;
    lengthCodeLengths[1] = lengthCodeLengths[2] = lengthCodeLengths[3] = lengthCodeLengths[17] = 3;
    const auto lengthCodes = canonicalCodes(lengthCodeLengths);
    static constexpr std::array<std::uint8_t, 19> kOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    constexpr unsigned kLengthCodeCount = 18;  // up to symbol 1 in that order

    BitWriter bits(out);
    bits.put(0, 1);  // not final: the stored block after it is
    bits.put(2, 2);  // dynamic codes
    bits.put(286 - 257, 5);
    bits.put(2 - 1, 5);
    bits.put(kLengthCodeCount - 4, 4);
    for (unsigned i = 0; i < kLengthCodeCount; ++i) bits.put(lengthCodeLengths[kOrder[i]], 3);

    std::array<std::uint8_t, 288> allLengths{};
    std::copy(literalLengths.begin(), literalLengths.end(), allLengths.begin());
    std::copy(distanceLengths.begin(), distanceLengths.end(), allLengths.begin() + 286);
    const auto putLength = [&](unsigned symbol) { bits.putCode(lengthCodes[symbol], lengthCodeLengths[symbol]); };
    for (std::size_t i = 0; i < allLengths.size();) {
        if (allLengths[i] != 0) {
            putLength(allLengths[i++]);
            continue;
        }
        std::size_t run = 1;
        while (i + run < allLengths.size() && allLengths[i + run] == 0 && run < 138) ++run;
        if (run >= 11) {
            putLength(18);
            bits.put(static_cast<std::uint32_t>(run - 11), 7);
        } else if (run >= 3) {
            putLength(17);
            bits.put(static_cast<std::uint32_t>(run - 3), 3);
        } else {
            run = 1;
            putLength(0);
        }
        i += run;
    }

    const auto putSymbol = [&](unsigned symbol) { bits.putCode(literalCodes[symbol], literalLengths[symbol]); };
    for (std::size_t row = 0; row < rows; ++row) {
        putSymbol(types[row]);
        putSymbol(0);
        for (std::size_t k = 0; k < fullCopies; ++k) {
            putSymbol(285);
            bits.put(0, 1);  // distance code 0: one byte back
        }
        if (restIsCopy) {
            putSymbol(restSymbol.symbol);
            bits.put(restSymbol.extra, restSymbol.extraBits);
            bits.put(0, 1);
        } else {
            for (unsigned k = 0; k < rest; ++k) putSymbol(0);
        }
    }
    putSymbol(256);

    // Then an empty stored block: its header, zeros to the byte boundary, length 0 and its
    // complement; it is the final block when the stream ends here.
    bits.put(final ? 1 : 0, 1);
    bits.put(0, 2);
    bits.alignToByte();
    out.insert(out.end(), {0x00, 0x00, 0xff, 0xff});
}

}  // namespace nuvlo::capture
