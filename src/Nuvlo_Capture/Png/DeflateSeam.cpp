#include "Nuvlo_Capture/Png/DeflateSeam.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace nuvlo::capture {

namespace {

// Least significant bit first, as deflate packs its bits. Past the end it reads zeros and
// remembers that it did, so a walk over a truncated stream stops instead of running on.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // At least 56 bits buffered afterwards: one whole symbol with its extra bits and its distance.
    void refill() {
        if (next_ + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + next_, 8);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            buffer_ |= word << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
            ++next_;
            buffer_ |= byte << count_;
            count_ += 8;
        }
    }
    std::uint32_t peek(unsigned bits) const { return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << bits) - 1)); }
    void consume(unsigned bits) {
        buffer_ >>= bits;
        count_ -= bits;
    }
    std::uint32_t take(unsigned bits) {
        const std::uint32_t value = peek(bits);
        consume(bits);
        return value;
    }
    std::size_t position() const { return next_ * 8 - count_; }
    void seekByte(std::size_t byte) {
        next_ = byte;
        buffer_ = 0;
        count_ = 0;
    }
    bool overrun() const { return position() > size_ * 8; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// A canonical Huffman code as a table indexed by the next `bits` bits of the stream: each entry
// is symbol << 4 | code length, 0 where no code starts with those bits.
struct HuffmanTable {
    std::vector<std::uint16_t> entries;
    unsigned bits = 1;

    bool build(const std::uint8_t* lengths, std::size_t symbols) {
        std::array<unsigned, 16> count{};
        unsigned longest = 0;
        for (std::size_t s = 0; s < symbols; ++s) {
            ++count[lengths[s]];
            longest = std::max<unsigned>(longest, lengths[s]);
        }
        count[0] = 0;
        int left = 1;
        for (unsigned length = 1; length < 16; ++length) {
            left = left * 2 - static_cast<int>(count[length]);
            if (left < 0) return false;  // more codes than the lengths allow
        }
        bits = std::max(longest, 1u);
        entries.assign(std::size_t{1} << bits, 0);
        std::array<unsigned, 16> next{};
        for (unsigned length = 1, code = 0; length < 16; ++length) {
            code = (code + count[length - 1]) << 1;
            next[length] = code;
        }
        for (std::size_t s = 0; s < symbols; ++s) {
            const unsigned length = lengths[s];
            if (!length) continue;
            const unsigned code = next[length]++;
            unsigned reversed = 0;
            for (unsigned i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
            for (std::size_t at = reversed; at < entries.size(); at += std::size_t{1} << length) {
                entries[at] = static_cast<std::uint16_t>(s << 4 | length);
            }
        }
        return true;
    }

    // The next symbol, or -1 where the bits start no code.
    int decode(BitReader& reader) const {
        const std::uint16_t entry = entries[reader.peek(bits)];
        if (!entry) return -1;
        reader.consume(entry & 15u);
        return entry >> 4;
    }
};

constexpr std::array<std::uint8_t, 29> kLengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

unsigned distanceExtraBits(int symbol) { return symbol < 4 ? 0u : static_cast<unsigned>(symbol / 2 - 1); }

struct FixedTables {
    HuffmanTable literals, distances;
    FixedTables() {
        std::array<std::uint8_t, 288> lengths{};
        for (std::size_t s = 0; s < lengths.size(); ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        literals.build(lengths.data(), lengths.size());
        std::array<std::uint8_t, 30> distanceLengths;
        distanceLengths.fill(5);
        distances.build(distanceLengths.data(), distanceLengths.size());
    }
};

bool readDynamicTables(BitReader& reader, HuffmanTable& literals, HuffmanTable& distances) {
    reader.refill();
    const unsigned literalCount = reader.take(5) + 257;
    const unsigned distanceCount = reader.take(5) + 1;
    const unsigned lengthCodeCount = reader.take(4) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    static constexpr std::array<std::uint8_t, 19> kOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> lengthCodeLengths{};
    for (unsigned i = 0; i < lengthCodeCount; ++i) {
        reader.refill();
        lengthCodeLengths[kOrder[i]] = static_cast<std::uint8_t>(reader.take(3));
    }
    HuffmanTable lengthCode;
    if (!lengthCode.build(lengthCodeLengths.data(), lengthCodeLengths.size())) return false;

    std::array<std::uint8_t, 286 + 30> lengths{};
    const unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        reader.refill();
        const int symbol = lengthCode.decode(reader);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        unsigned repeat;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + reader.take(2);
        } else if (symbol == 17) {
            repeat = 3 + reader.take(3);
        } else {
            repeat = 11 + reader.take(7);
        }
        if (i + repeat > total) return false;
        for (unsigned k = 0; k < repeat; ++k) lengths[i++] = value;
    }
    if (lengths[256] == 0) return false;  // no end-of-block code
    return literals.build(lengths.data(), literalCount) && distances.build(lengths.data() + literalCount, distanceCount);
}

// Walks the codes of one compressed block up to its end-of-block code.
bool skipCodes(BitReader& reader, const HuffmanTable& literals, const HuffmanTable& distances) {
    for (;;) {
        reader.refill();
        if (reader.overrun()) return false;
        const int symbol = literals.decode(reader);
        if (symbol < 256) {
            if (symbol < 0) return false;
            continue;
        }
        if (symbol == 256) return true;
        if (symbol > 285) return false;
        reader.consume(kLengthExtraBits[static_cast<std::size_t>(symbol - 257)]);
        const int distance = distances.decode(reader);
        if (distance < 0 || distance > 29) return false;
        reader.consume(distanceExtraBits(distance));
    }
}

struct FinalBlock {
    std::size_t headerBit;  // where its final flag is
    std::size_t endBit;     // just past its end-of-block code (or its stored bytes)
};

std::optional<FinalBlock> findFinalBlock(const std::uint8_t* stream, std::size_t size) {
    static const FixedTables fixed;
    BitReader reader(stream, size);
    HuffmanTable literals, distances;
    for (;;) {
        reader.refill();
        const std::size_t headerBit = reader.position();
        const bool final = reader.take(1) != 0;
        const unsigned type = reader.take(2);
        if (type == 0) {
            const std::size_t lengthAt = (reader.position() + 7) / 8;
            if (lengthAt + 4 > size) return std::nullopt;
            const unsigned length = stream[lengthAt] | unsigned{stream[lengthAt + 1]} << 8;
            const unsigned complement = stream[lengthAt + 2] | unsigned{stream[lengthAt + 3]} << 8;
            if ((length ^ 0xffffu) != complement || lengthAt + 4 + length > size) return std::nullopt;
            reader.seekByte(lengthAt + 4 + length);
        } else if (type == 1) {
            if (!skipCodes(reader, fixed.literals, fixed.distances)) return std::nullopt;
        } else if (type == 2) {
            if (!readDynamicTables(reader, literals, distances) || !skipCodes(reader, literals, distances)) return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (reader.overrun()) return std::nullopt;
        if (final) return FinalBlock{headerBit, reader.position()};
    }
}

}  // namespace

std::size_t DeflateSeam::openEnd(std::uint8_t* stream, std::size_t size) {
    const auto final = findFinalBlock(stream, size);
    // Anything after the final block would be read as part of the next stream.
    if (!final || (final->endBit + 7) / 8 != size) return 0;
    stream[final->headerBit / 8] &= static_cast<std::uint8_t>(~(1u << (final->headerBit % 8)));
    std::size_t bit = final->endBit;
    if (bit % 8) stream[bit / 8] &= static_cast<std::uint8_t>((1u << (bit % 8)) - 1);
    // An empty stored block: three zero header bits, zeros to the byte boundary, then its length
    // 0 and the length's complement.
    bit += 3;
    const std::size_t aligned = (bit + 7) / 8;
    for (std::size_t i = size; i < aligned; ++i) stream[i] = 0;
    const std::uint8_t emptyStored[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(stream + aligned, emptyStored, sizeof emptyStored);
    return aligned + sizeof emptyStored;
}

}  // namespace nuvlo::capture
