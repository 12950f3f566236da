#include "Nuvlo_Capture/Png/PngWriter.h"

#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <libdeflate.h>
#include <qcoro/qcorofuture.h>
#include <zlib.h>

#include "Nuvlo_Capture/Png/DeflateSeam.h"
#include "Nuvlo_Capture/Png/ZeroRowsBlock.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace nuvlo::capture {

namespace {

enum class Source { rgb888, rgbx8888, bgrx32, rgba8888, bgra32 };

struct Layout {
    QImage image;  // kept alive: rows are read from it
    Source source;
    int channels;  // 3 or 4 in the file
};

// Picks the rows to read from, converting once only when the image is in a format we do not read
// directly (premultiplied alpha, palettes, 16-bit and so on).
Layout layoutOf(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if (alpha) {
        if (image.format() == QImage::Format_RGBA8888) return {image, Source::rgba8888, 4};
        if (image.format() == QImage::Format_ARGB32 && littleEndian) return {image, Source::bgra32, 4};
        return {image.convertToFormat(QImage::Format_RGBA8888), Source::rgba8888, 4};
    }
    switch (image.format()) {
    case QImage::Format_RGB888:
        return {image, Source::rgb888, 3};
    case QImage::Format_RGBX8888:
        return {image, Source::rgbx8888, 3};
    case QImage::Format_RGB32:
        if (littleEndian) return {image, Source::bgrx32, 3};
        break;
    default:
        break;
    }
    return {image.convertToFormat(QImage::Format_RGB888), Source::rgb888, 3};
}

// Where each byte of a file pixel comes from in a four-byte source pixel.
struct Swizzle {
    std::array<std::uint8_t, 4> from;
    int outBytes;
};

Swizzle swizzleOf(Source source) {
    switch (source) {
    case Source::rgbx8888: return {{0, 1, 2, 3}, 3};
    case Source::bgrx32: return {{2, 1, 0, 3}, 3};
    case Source::bgra32: return {{2, 1, 0, 3}, 4};
    default: return {{0, 1, 2, 3}, 4};
    }
}

#if defined(__x86_64__)
// Four pixels a step with one byte shuffle. A step stores 16 bytes, so with three bytes out it
// stops while 16 more bytes still fit in the row; the caller finishes the rest. Returns the
// pixels done.
__attribute__((target("ssse3"))) int swizzleSsse3(const std::uint8_t* in, std::uint8_t* out, int width, const Swizzle& swizzle) {
    alignas(16) std::int8_t order[16];
    for (int pixel = 0, at = 0; pixel < 4; ++pixel) {
        for (int k = 0; k < swizzle.outBytes; ++k) order[at++] = static_cast<std::int8_t>(pixel * 4 + swizzle.from[k]);
        if (pixel == 3) std::fill(order + at, order + 16, std::int8_t{-1});
    }
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const int reach = swizzle.outBytes == 3 ? 6 : 4;
    int x = 0;
    for (; x + reach <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + swizzle.outBytes * x), _mm_shuffle_epi8(pixels, mask));
    }
    return x;
}
#endif

void readRow(const Layout& layout, int y, std::uint8_t* out) {
    const std::uint8_t* in = layout.image.constScanLine(y);
    const int width = layout.image.width();
    if (layout.source == Source::rgb888 || layout.source == Source::rgba8888) {
        std::memcpy(out, in, static_cast<std::size_t>(width) * layout.channels);
        return;
    }
    const Swizzle swizzle = swizzleOf(layout.source);
    int x = 0;
#if defined(__x86_64__)
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    if (hasSsse3) x = swizzleSsse3(in, out, width, swizzle);
#endif
    for (; x < width; ++x) {
        for (int k = 0; k < swizzle.outBytes; ++k) out[swizzle.outBytes * x + k] = in[4 * x + swizzle.from[k]];
    }
}

#if defined(__x86_64__)
struct FilterCosts {
    std::uint32_t none = 0, sub = 0, up = 0, paeth = 0;
};

// Helpers of filterSpanAvx2, compiled for AVX2 like it (a lambda would not be).
#define NUVLO_AVX2 __attribute__((target("avx2"), always_inline)) inline
NUVLO_AVX2 __m256i avx2Load(const std::uint8_t* from) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
// Keeps the low byte of each lane and adds its magnitude read as a signed byte to `sum`.
NUVLO_AVX2 __m256i avx2Add(__m256i& sum, __m256i wrapped) {
    const __m256i v = _mm256_and_si256(wrapped, _mm256_set1_epi16(0xff));
    const __m256i magnitude = _mm256_min_epi16(v, _mm256_sub_epi16(_mm256_set1_epi16(256), v));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(magnitude, _mm256_set1_epi16(1)));
    return v;
}
NUVLO_AVX2 void avx2Store(std::uint8_t* to, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}
NUVLO_AVX2 std::uint32_t avx2Total(__m256i v) {
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    return std::accumulate(lanes, lanes + 8, std::uint32_t{0});
}
#undef NUVLO_AVX2

// The filters and their costs sixteen bytes at a time, the arithmetic of filterRow's loops in
// 16-bit lanes; returns where it stopped.
__attribute__((target("avx2"))) std::size_t filterSpanAvx2(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t i,
                                                            std::size_t rowBytes, std::size_t b, std::uint8_t* sub,
                                                            std::uint8_t* up, std::uint8_t* pae, FilterCosts& costs) {
    __m256i sumNone = _mm256_setzero_si256(), sumSub = sumNone, sumUp = sumNone, sumPaeth = sumNone;
    for (; i + 16 <= rowBytes; i += 16) {
        const __m256i x = avx2Load(cur + i), a = avx2Load(cur + i - b);
        const __m256i above = avx2Load(prev + i), c = avx2Load(prev + i - b);
        const __m256i pa = _mm256_abs_epi16(_mm256_sub_epi16(above, c));
        const __m256i pb = _mm256_abs_epi16(_mm256_sub_epi16(a, c));
        const __m256i pc = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_add_epi16(a, above), _mm256_add_epi16(c, c)));
        const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
        const __m256i bOrC = _mm256_blendv_epi8(above, c, _mm256_cmpgt_epi16(pb, pc));
        const __m256i predictor = _mm256_blendv_epi8(a, bOrC, notA);
        avx2Store(sub + i, avx2Add(sumSub, _mm256_sub_epi16(x, a)));
        avx2Store(up + i, avx2Add(sumUp, _mm256_sub_epi16(x, above)));
        avx2Store(pae + i, avx2Add(sumPaeth, _mm256_sub_epi16(x, predictor)));
        avx2Add(sumNone, x);
    }
    costs.none += avx2Total(sumNone);
    costs.sub += avx2Total(sumSub);
    costs.up += avx2Total(sumUp);
    costs.paeth += avx2Total(sumPaeth);
    return i;
}
#endif

// Writes the filter type byte and the filtered row to `out` (rowBytes + 1 bytes). All three
// filters and the costs of all four choices come out of one pass that the compiler vectorises;
// the choice is the usual heuristic: the least sum of the bytes read as signed magnitudes.
void filterRow(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t rowBytes, int bpp, std::uint8_t* out,
               std::array<std::vector<std::uint8_t>, 3>& scratch) {
    std::uint8_t* __restrict sub = scratch[0].data();
    std::uint8_t* __restrict up = scratch[1].data();
    std::uint8_t* __restrict pae = scratch[2].data();
    const auto b = static_cast<std::size_t>(bpp);
    const auto magnitude = [](std::uint8_t v) { return static_cast<std::uint32_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(v)))); };
    std::uint32_t costNone = 0, costSub = 0, costUp = 0, costPaeth = 0;
    for (std::size_t i = 0; i < b; ++i) {
        sub[i] = cur[i];
        up[i] = pae[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);  // Paeth of (0, up, 0) is up
        costNone += magnitude(cur[i]);
        costSub += magnitude(sub[i]);
        costUp += magnitude(up[i]);
        costPaeth += magnitude(pae[i]);
    }
    std::size_t i = b;
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2) {
        FilterCosts costs;
        i = filterSpanAvx2(cur, prev, i, rowBytes, b, sub, up, pae, costs);
        costNone += costs.none;
        costSub += costs.sub;
        costUp += costs.up;
        costPaeth += costs.paeth;
    }
#endif
#if defined(__SSE2__)
    // Eight bytes at a time in 16-bit lanes; the same arithmetic as the loop below.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xff);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sumNone = zero, sumSub = zero, sumUp = zero, sumPaeth = zero;
    const auto load = [&](const std::uint8_t* from) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), zero);
    };
    const auto absolute = [](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); };
    // |v read as a signed byte| for v in 0..255, summed in 32-bit lanes.
    const auto add = [&](__m128i& sum, __m128i wrapped) {
        const __m128i v = _mm_and_si128(wrapped, low);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_min_epi16(v, _mm_sub_epi16(full, v)), ones));
        return v;
    };
    const auto store = [](std::uint8_t* to, __m128i v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(v, v));
    };
    for (; i + 8 <= rowBytes; i += 8) {
        const __m128i x = load(cur + i), a = load(cur + i - b), above = load(prev + i), c = load(prev + i - b);
        const __m128i pa = absolute(_mm_sub_epi16(above, c));
        const __m128i pb = absolute(_mm_sub_epi16(a, c));
        const __m128i pc = absolute(_mm_sub_epi16(_mm_add_epi16(a, above), _mm_add_epi16(c, c)));
        const __m128i takeA = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)),
                                               _mm_set1_epi16(-1));
        const __m128i takeAbove = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), _mm_set1_epi16(-1));
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeAbove, above), _mm_andnot_si128(takeAbove, c));
        const __m128i predictor = _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
        store(sub + i, add(sumSub, _mm_sub_epi16(x, a)));
        store(up + i, add(sumUp, _mm_sub_epi16(x, above)));
        store(pae + i, add(sumPaeth, _mm_sub_epi16(x, predictor)));
        add(sumNone, x);
    }
    const auto total = [](__m128i v) {
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return lanes[0] + lanes[1] + lanes[2] + lanes[3];
    };
    costNone += total(sumNone);
    costSub += total(sumSub);
    costUp += total(sumUp);
    costPaeth += total(sumPaeth);
#endif
    for (; i < rowBytes; ++i) {
        const int x = cur[i], a = cur[i - b], above = prev[i], c = prev[i - b];
        const int pa = std::abs(above - c), pb = std::abs(a - c), pc = std::abs(a + above - 2 * c);
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? above : c);
        const auto s = static_cast<std::uint8_t>(x - a);
        const auto u = static_cast<std::uint8_t>(x - above);
        const auto p = static_cast<std::uint8_t>(x - predictor);
        sub[i] = s;
        up[i] = u;
        pae[i] = p;
        costNone += magnitude(static_cast<std::uint8_t>(x));
        costSub += magnitude(s);
        costUp += magnitude(u);
        costPaeth += magnitude(p);
    }
    const std::array<std::uint32_t, 4> costs{costNone, costSub, costUp, costPaeth};
    // PNG filter types: 0 none, 1 sub, 2 up, 4 Paeth.
    static constexpr std::array<std::uint8_t, 4> types{0, 1, 2, 4};
    const std::size_t best = static_cast<std::size_t>(std::min_element(costs.begin(), costs.end()) - costs.begin());
    out[0] = types[best];
    const std::uint8_t* chosen = best == 0 ? cur : scratch[best - 1].data();
    std::memcpy(out + 1, chosen, rowBytes);
}

// A buffer that is written before it is read, so it is never cleared first, and that only
// grows while it is kept.
struct Bytes {
    std::unique_ptr<std::uint8_t[]> storage;
    std::size_t capacity = 0;

    std::uint8_t* reserve(std::size_t size) {
        if (size > capacity) {
            storage = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            capacity = size;
        }
        return storage.get();
    }
};

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// What one strip's work needs besides its output.
struct StripBuffers {
    Bytes filtered;
    Bytes deflated;
    std::vector<std::uint8_t> previous, current;
    std::array<std::vector<std::uint8_t>, 3> scratch;
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    int compressorLevel = -1;
    // Per row of the strip: 1 where the row filtered to zeros after its type byte.
    std::vector<std::uint8_t> zeroRows;
    std::vector<std::uint8_t> zeroRowTypes;

    libdeflate_compressor* compressorFor(int level) {
        if (!compressor || compressorLevel != level) {
            compressor.reset(libdeflate_alloc_compressor(level));
            compressorLevel = level;
        }
        return compressor.get();
    }

    std::size_t bytes() const {
        std::size_t total = filtered.capacity + deflated.capacity + previous.capacity() + current.capacity();
        for (const auto& buffer : scratch) total += buffer.capacity();
        return total;
    }
};

// Buffers kept between strips and captures: a capture does not pay for fresh pages (on a 4K
// capture, clearing and faulting in new buffers cost more than the filters). Kept here rather
// than per thread, so they can be let go from any thread once captures have stopped for a while.
class KeptBuffers {
public:
    std::unique_ptr<StripBuffers> take() {
        std::lock_guard lock(mutex_);
        if (kept_.empty()) return std::make_unique<StripBuffers>();
        auto buffers = std::move(kept_.back());
        kept_.pop_back();
        return buffers;
    }
    void give(std::unique_ptr<StripBuffers> buffers) {
        std::lock_guard lock(mutex_);
        kept_.push_back(std::move(buffers));
    }
    void release() {
        std::vector<std::unique_ptr<StripBuffers>> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(kept_);
    }
    std::size_t bytes() {
        std::lock_guard lock(mutex_);
        std::size_t total = 0;
        for (const auto& buffers : kept_) total += buffers->bytes();
        return total;
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<StripBuffers>> kept_;
};

KeptBuffers& keptBuffers() {
    static KeptBuffers* buffers = new KeptBuffers;  // used by pool threads until the process ends
    return *buffers;
}

struct Strip {
    int firstRow = 0;
    int rows = 0;
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
    bool ok = true;
};

// Filters `rows` rows from `firstRow` into `out`.
void filterRows(const Layout& layout, int firstRow, int rows, std::uint8_t* out, StripBuffers& buffers) {
    const std::size_t rowBytes = static_cast<std::size_t>(layout.image.width()) * layout.channels;
    auto& previous = buffers.previous;
    auto& current = buffers.current;
    auto& scratch = buffers.scratch;
    previous.assign(rowBytes, 0);
    current.resize(rowBytes);
    for (auto& buffer : scratch) buffer.resize(rowBytes);
    if (firstRow > 0) readRow(layout, firstRow - 1, previous.data());
    buffers.zeroRows.assign(static_cast<std::size_t>(rows), 0);
    const std::size_t sourceBytes = static_cast<std::size_t>(layout.image.width()) * (layout.source == Source::rgb888 ? 3 : 4);
    for (int r = 0; r < rows; ++r) {
        const int y = firstRow + r;
        // A row the same as the one above (most of a text screenshot's background) filters to
        // zeros whichever filter is chosen; the heuristic picks "up", or "none" for a row of zero
        // bytes, as the full pass below would. `previous` already holds this row.
        if (y > 0 && std::memcmp(layout.image.constScanLine(y), layout.image.constScanLine(y - 1), sourceBytes) == 0) {
            std::uint8_t* filtered = out + static_cast<std::size_t>(r) * (rowBytes + 1);
            const bool zeroRow = previous[0] == 0 && std::memcmp(previous.data(), previous.data() + 1, rowBytes - 1) == 0;
            filtered[0] = zeroRow ? 0 : 2;
            std::memset(filtered + 1, 0, rowBytes);
            buffers.zeroRows[static_cast<std::size_t>(r)] = 1;
            continue;
        }
        readRow(layout, y, current.data());
        filterRow(current.data(), previous.data(), rowBytes, layout.channels, out + static_cast<std::size_t>(r) * (rowBytes + 1),
                  scratch);
        std::swap(previous, current);
    }
}

// Rows that filtered to zeros, in runs at least this long, get a block of their own.
constexpr std::size_t kZeroRunRows = 4;

// Filters and deflates one strip (raw deflate): runs of rows that filtered to zeros as blocks of
// their own (ZeroRowsBlock), the rows between them each in one call of a whole-buffer
// compressor. Every piece but the stream's very last has its final block flag cleared and ends on
// a byte boundary after an empty stored block (as a sync flush would end it), so the pieces and
// the strips concatenate into one valid deflate stream. Matches do not reach back across a seam,
// which costs little: a seam is at a run of blank rows or between strips of a megabyte, and no
// strip waits for another.
void encodeStrip(const Layout& layout, Strip& strip, bool last, int level, StripBuffers& buffers) {
    const std::size_t rowBytes = static_cast<std::size_t>(layout.image.width()) * layout.channels + 1;
    strip.filteredBytes = static_cast<std::size_t>(strip.rows) * rowBytes;

    std::uint8_t* rows = buffers.filtered.reserve(strip.filteredBytes);
    filterRows(layout, strip.firstRow, strip.rows, rows, buffers);
    strip.adler = libdeflate_adler32(1, rows, strip.filteredBytes);

    libdeflate_compressor* compressor = buffers.compressorFor(level);
    if (!compressor) {
        strip.ok = false;
        return;
    }
    const auto& zero = buffers.zeroRows;
    const std::size_t count = static_cast<std::size_t>(strip.rows);
    const auto zeroRunAt = [&](std::size_t row) {
        std::size_t end = row;
        while (end < count && zero[end]) ++end;
        return end - row;
    };
    strip.deflated.clear();
    for (std::size_t row = 0; row < count;) {
        const std::size_t run = level > 0 ? zeroRunAt(row) : 0;
        if (run >= kZeroRunRows) {
            auto& types = buffers.zeroRowTypes;
            types.resize(run);
            for (std::size_t k = 0; k < run; ++k) types[k] = rows[(row + k) * rowBytes];
            ZeroRowsBlock::append(strip.deflated, types.data(), run, rowBytes, last && row + run == count);
            row += run;
            continue;
        }
        std::size_t end = row + std::max<std::size_t>(run, 1);
        while (end < count) {
            const std::size_t next = level > 0 ? zeroRunAt(end) : 0;
            if (next >= kZeroRunRows) break;
            end += std::max<std::size_t>(next, 1);
        }
        const std::uint8_t* in = rows + row * rowBytes;
        const std::size_t inBytes = (end - row) * rowBytes;
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor, inBytes) + DeflateSeam::kAddedBytes;
        std::uint8_t* deflated = buffers.deflated.reserve(bound);
        std::size_t size = libdeflate_deflate_compress(compressor, in, inBytes, deflated, bound);
        if (size && !(last && end == count)) size = DeflateSeam::openEnd(deflated, size);
        if (!size) {
            strip.ok = false;
            return;
        }
        strip.deflated.insert(strip.deflated.end(), deflated, deflated + size);
        row = end;
    }
}

void putUint32(QByteArray& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

// Appends one chunk: length, type, data, CRC of type and data.
void putChunk(QByteArray& out, const char type[4], const std::uint8_t* data, std::size_t size) {
    putUint32(out, static_cast<std::uint32_t>(size));
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    if (size) out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto* crcFrom = reinterpret_cast<const std::uint8_t*>(out.constData() + typeAt);
    putUint32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, crcFrom, size + 4)));
}

QThreadPool& ownPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *pool;
}

}  // namespace

std::optional<QByteArray> PngWriter::encode(const QImage& image) { return encode(image, Options{}); }

std::optional<QByteArray> PngWriter::encode(const QImage& image, const Options& options) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    const Layout layout = layoutOf(image);
    if (layout.image.isNull()) return std::nullopt;
    const std::size_t rowBytes = static_cast<std::size_t>(layout.image.width()) * layout.channels;
    const std::size_t filteredBytes = static_cast<std::size_t>(layout.image.height()) * (rowBytes + 1);
    // The IDAT chunk's length field is 31 bits, checked once the strips are compressed; rows
    // far beyond what could fit are refused before any memory is spent on them.
    if (filteredBytes > (std::size_t{1} << 34)) return std::nullopt;

    const int height = layout.image.height();
    QThreadPool& pool = options.pool ? *options.pool : ownPool();
    // Strips exist to run side by side; on one thread they would only add the walk that joins
    // them, so the image is one strip there.
    const int rowsPerStrip =
        pool.maxThreadCount() <= 1
            ? height
            : std::max(1, static_cast<int>(static_cast<std::size_t>(std::max(options.stripBytes, 1)) / (rowBytes + 1)));
    std::vector<Strip> strips;
    for (int row = 0; row < height; row += rowsPerStrip) {
        Strip strip;
        strip.firstRow = row;
        strip.rows = std::min(rowsPerStrip, height - row);
        strips.push_back(std::move(strip));
    }
    const int level = std::clamp(options.compressionLevel, 0, 9);
    QtConcurrent::blockingMap(&pool, strips, [&](Strip& strip) {
        std::unique_ptr<StripBuffers> buffers = keptBuffers().take();
        encodeStrip(layout, strip, &strip == &strips.back(), level, *buffers);
        keptBuffers().give(std::move(buffers));
    });

    std::size_t deflatedBytes = 0;
    uLong adler = 1;
    for (const Strip& strip : strips) {
        if (!strip.ok) return std::nullopt;
        deflatedBytes += strip.deflated.size();
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredBytes));
    }
    if (deflatedBytes + 6 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;

    QByteArray out;
    out.reserve(static_cast<qsizetype>(deflatedBytes + 64));
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::uint8_t header[13];
    const auto width = static_cast<std::uint32_t>(layout.image.width());
    const auto rows = static_cast<std::uint32_t>(height);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<std::uint8_t>(rows >> (24 - 8 * i));
    }
    header[8] = 8;                               // bits per channel
    header[9] = layout.channels == 4 ? 6 : 2;    // colour type: RGBA or RGB
    header[10] = header[11] = header[12] = 0;    // deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", header, sizeof header);

    // One IDAT chunk holding the zlib stream: header (deflate, 32 KiB window, no dictionary), the
    // strips, Adler-32 of the filtered bytes. The chunk's CRC runs over the pieces as they go in.
    putUint32(out, static_cast<std::uint32_t>(deflatedBytes + 6));
    uLong crc = 0;
    const auto append = [&](const void* data, std::size_t size) {
        out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        crc = libdeflate_crc32(static_cast<std::uint32_t>(crc), data, size);
    };
    append("IDAT", 4);
    append("\x78\x01", 2);
    for (const Strip& strip : strips) append(strip.deflated.data(), strip.deflated.size());
    const std::uint8_t adlerBytes[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    append(adlerBytes, 4);
    putUint32(out, static_cast<std::uint32_t>(crc));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

void PngWriter::releaseBuffers() { keptBuffers().release(); }

std::size_t PngWriter::keptBufferBytes() { return keptBuffers().bytes(); }

std::optional<QByteArray> pngData(const QImage& image) { return PngWriter::encode(image); }

QCoro::Task<std::optional<QByteArray>> pngDataOnWorker(QImage image) {
    QFuture<std::optional<QByteArray>> encoding =
        QtConcurrent::run([image = std::move(image)]() { return PngWriter::encode(image); });
    co_return co_await encoding;
}

}  // namespace nuvlo::capture
