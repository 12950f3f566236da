#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Png/DeflateSeam.h"
#include "Nuvlo_Capture/Png/ZeroRowsBlock.h"

namespace {

using nuvlo::capture::DeflateSeam;
using nuvlo::capture::ZeroRowsBlock;
using Bytes = std::vector<std::uint8_t>;

Bytes compress(const Bytes& input, int level) {
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(libdeflate_alloc_compressor(level),
                                                                                         libdeflate_free_compressor);
    Bytes out(libdeflate_deflate_compress_bound(compressor.get(), input.size()) + DeflateSeam::kAddedBytes);
    out.resize(libdeflate_deflate_compress(compressor.get(), input.data(), input.size(), out.data(), out.size()));
    return out;
}

// zlib's reading of a raw deflate stream; it must end exactly at the end of the bytes.
Bytes inflateRaw(const Bytes& stream, std::size_t expectedSize) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out(expectedSize + 1);
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes left after the final block";
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

// Pieces that make the compressor choose each kind of block: stored (noise), fixed codes (a few
// bytes), dynamic codes with long matches (repeated text, zeros) and pieces long enough for
// several blocks.
Bytes piece(const std::string& kind, std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (kind == "noise") {
            out[i] = static_cast<std::uint8_t>(random());
        } else if (kind == "text") {
            static const std::string words = "the quick brown fox jumps over the lazy dog; ";
            out[i] = static_cast<std::uint8_t>(words[(i + random() % 3 / 2) % words.size()]);
        } else if (kind == "residuals") {  // small differences, like filtered photographs
            out[i] = static_cast<std::uint8_t>(static_cast<int>(random() % 9) - 4);
        } else {
            out[i] = 0;
        }
    }
    return out;
}

TEST(DeflateSeam, StreamsJoinedAtOpenedEndsInflateToTheJoinedInput) {
    struct Case {
        std::vector<std::string> kinds;
        std::size_t size;
    };
    const std::vector<Case> cases{
        {{"text", "noise", "zeros"}, 1},
        {{"text", "text", "text"}, 7},
        {{"zeros", "noise", "residuals", "text"}, 3000},
        {{"residuals", "zeros", "noise"}, 700000},
        {{"text", "residuals"}, 1 << 20},
    };
    for (const int level : {0, 1, 2, 6, 12}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("level " + std::to_string(level) + ", pieces of " + std::to_string(c.size));
            Bytes joined, input;
            for (std::size_t k = 0; k < c.kinds.size(); ++k) {
                const Bytes data = piece(c.kinds[k], c.size, static_cast<unsigned>(k));
                input.insert(input.end(), data.begin(), data.end());
                Bytes stream = compress(data, level);
                ASSERT_FALSE(stream.empty());
                if (k + 1 < c.kinds.size()) {
                    const std::size_t size = stream.size();
                    stream.resize(size + DeflateSeam::kAddedBytes);
                    const std::size_t opened = DeflateSeam::openEnd(stream.data(), size);
                    ASSERT_GT(opened, size) << c.kinds[k];
                    stream.resize(opened);
                }
                joined.insert(joined.end(), stream.begin(), stream.end());
            }
            EXPECT_TRUE(inflateRaw(joined, input.size()) == input);
        }
    }
}

TEST(DeflateSeam, RefusesWhatIsNotOneCompleteStream) {
    const Bytes whole = compress(piece("text", 50000, 1), 6);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    Bytes trailing = whole;
    trailing.insert(trailing.end(), {0x12, 0x34});
    Bytes reservedType{0x07};  // final block of the reserved type 3
    Bytes badStoredLength{0x01, 0x05, 0x00, 0x00, 0x00};
    Bytes noiseBytes = piece("noise", 4096, 9);
    for (Case c : {Case{"truncated", truncated}, Case{"trailing bytes", trailing}, Case{"reserved block type", reservedType},
                   Case{"stored length without its complement", badStoredLength}, Case{"noise", noiseBytes},
                   Case{"empty", Bytes{}}}) {
        SCOPED_TRACE(c.name);
        const std::size_t size = c.bytes.size();
        c.bytes.resize(size + DeflateSeam::kAddedBytes);
        EXPECT_EQ(DeflateSeam::openEnd(c.bytes.data(), size), 0u);
    }
}

// Row lengths around the copy length of 258: no whole copy, a remainder of 0, 1 or 2 bytes (left
// as literals) and of 3 or more (one shorter copy), and a 4K row.
TEST(ZeroRowsBlock, InflatesToItsRowsAtEveryRowLength) {
    for (const std::size_t rowBytes : {2, 4, 5, 259, 260, 261, 262, 263, 517, 11521}) {
        for (const bool final : {true, false}) {
            for (const std::vector<std::uint8_t>& types :
                 {std::vector<std::uint8_t>{2}, std::vector<std::uint8_t>{0, 0, 0}, std::vector<std::uint8_t>{2, 0, 2, 2, 0}}) {
                SCOPED_TRACE("row bytes " + std::to_string(rowBytes) + (final ? ", final" : ", continued") + ", rows " +
                             std::to_string(types.size()));
                Bytes stream;
                ZeroRowsBlock::append(stream, types.data(), types.size(), rowBytes, final);
                Bytes expected;
                for (const auto type : types) {
                    expected.push_back(type);
                    expected.resize(expected.size() + rowBytes - 1, 0);
                }
                if (!final) {
                    // A continued block must let another stream follow it.
                    const Bytes tail = piece("text", 5000, 3);
                    const Bytes more = compress(tail, 6);
                    stream.insert(stream.end(), more.begin(), more.end());
                    expected.insert(expected.end(), tail.begin(), tail.end());
                }
                EXPECT_TRUE(inflateRaw(stream, expected.size()) == expected);
            }
        }
    }
}

// Compressor output with an opened end, then two blank-row blocks, the second ending the stream.
TEST(ZeroRowsBlock, OpenedSeamsAndItsBlocksJoinWithTheCompressorsOutput) {
    const Bytes first = piece("residuals", 20000, 5);
    Bytes stream = compress(first, 2);
    const std::size_t size = stream.size();
    stream.resize(size + DeflateSeam::kAddedBytes);
    stream.resize(DeflateSeam::openEnd(stream.data(), size));
    const std::uint8_t types[] = {2, 2, 0, 0};
    ZeroRowsBlock::append(stream, types, std::size(types), 11521, false);
    ZeroRowsBlock::append(stream, types, std::size(types), 11521, true);
    Bytes expected = first;
    for (int block = 0; block < 2; ++block) {
        for (const auto type : types) {
            expected.push_back(type);
            expected.resize(expected.size() + 11520, 0);
        }
    }
    EXPECT_TRUE(inflateRaw(stream, expected.size()) == expected);
}

}  // namespace
