// Decoding and encoding a large post (about 1 MiB of JSON), each against Boost.JSON's own share
// of the same work: decode against the bare parse of the same text into the same kind of arena
// (a monotonic resource per document), encode against serialising the equivalent value. The
// ratios are printed last, one per line ("ratio decode/parse: ...", "ratio encode/serialize: ...").

#include <benchmark/benchmark.h>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/NuvloBlock.h"
#include "RatioReporter.h"

namespace {

using namespace nuvlo::core;
using ElementType = NuvloElement::ElementType;
using BlockType = NuvloBlock::BlockType;

// The prefix and the number together make the id, so elements of different kinds can share one
// number. For example, id("E", 100) gives "E0064-1C2D-4E3F-8A9B-000000000100". The mask holds the
// hex group at four digits; it wraps to 0000 at 65536, and the decimal tail still tells the
// numbers apart.
std::string id(const char* prefix, int number) {
    // With a one-letter prefix the text takes 33 characters plus the terminator. snprintf would
    // cut a much longer prefix short rather than overrun the buffer.
    char text[48];
    std::snprintf(text, sizeof text, "%s%04X-1C2D-4E3F-8A9B-%012d", prefix, number & 0xFFFF, number);
    return text;
}

NuvloElement text(int n, std::string content) { return NuvloElement::TextElement{id("E", n), std::move(content)}; }

// Uses the numbers n to n + 5 for its text ids, so callers must keep their values of n at least
// six apart. Italic inside bold, and text inside the link and the colour, make both directions of
// the coding recurse instead of handling flat text alone.
std::vector<NuvloElement> sentence(int n) {
    return {
        text(n, "The capture queue now uploads images in parallel and retries "),
        NuvloElement::NestableElement{
            .id = id("B", n),
            .type = ElementType::bold,
            .elements = {text(n + 1, "failed uploads "),
                         NuvloElement::NestableElement{.id = id("I", n),
                                                       .type = ElementType::italic,
                                                       .elements = {text(n + 2, "automatically")}}}},
        text(n + 3, ", as discussed with "),
        NuvloElement::UserElement{.id = id("U", n), .text = "@Mira Olsen", .value = "M-1042"},
        NuvloElement::LinkElement{.id = id("L", n),
                                  .text = "in the design notes",
                                  .value = "https://wiki.example.com/design/capture-queue#retries",
                                  .elements = {text(n + 4, "in the design notes")}},
        NuvloElement::ColoredElement{.id = id("C", n), .value = {"#E5484D"}, .elements = {text(n + 5, " (urgent)")}},
    };
}

// A realistic mix of blocks, repeated until the JSON text reaches `bytes`.
std::vector<NuvloBlock> makeDocument(std::size_t bytes) {
    std::vector<NuvloBlock> blocks;
    std::size_t size = 0;
    // The size is tested between whole sections, so the document ends at or a little past `bytes`,
    // and a target of 0 gives no blocks. The step of 100 leaves room for the offsets used below,
    // the largest being n + 60, so text ids of neighbouring sections don't collide.
    for (int n = 0; size < bytes; n += 100) {
        std::vector<NuvloBlock> section{
            NuvloBlock::HeadlineBlock::withText(id("H", n), BlockType::h2, 0,
                                                "Release notes, part " + std::to_string(n)),
            NuvloBlock::TextBlock{.id = id("P", n), .elements = sentence(n)},
            NuvloBlock::ListBlock{.id = id("L", n), .isFirst = true, .elements = sentence(n + 10)},
            NuvloBlock::ListBlock{.id = id("N", n),
                                  .type = BlockType::numberedList,
                                  .userDeinfedValue = "a)",
                                  .elements = sentence(n + 20)},
            NuvloBlock::ChecklistBlock{
                .id = id("K", n),
                .elements = sentence(n + 30),
                .userDefinedValue = {{.status = NuvloBlock::CheckboxBlockValue::CheckboxStatus::checked,
                                      .operatorID = "M-1077"}}},
            NuvloBlock::CodeBlock{.id = id("D", n),
                                  .elements = {text(n + 40, "cmake --build build -j4\nctest -L unit\n")},
                                  .userDefinedValue = {"bash"}},
            NuvloBlock::GalleryBlock{
                .id = id("G", n),
                .elements = {NuvloElement::ImageElement{
                    .id = id("M", n),
                    .value = NuvloElement::ImageData{.id = id("A", n),
                                                     .url = "https://assets.example.com/u/1/overlay.png",
                                                     .name = "overlay.png",
                                                     .uploaded = true,
                                                     .uploadFailed = false,
                                                     .naturalWidth = 2880,
                                                     .naturalHeight = 1800.5}}}},
            NuvloBlock::TableBlock{
                .id = id("T", n),
                .userDefinedValue = {true, {{"Platform", "Status"}, {"X11", "done"}, {"Wayland", "next"}}}},
            NuvloBlock::NestableBlock{
                .id = id("Q", n), .blocks = {NuvloBlock::TextBlock{.id = id("R", n), .elements = sentence(n + 50)}}},
            NuvloBlock::VoteBlock{
                .id = id("V", n),
                .blocks = {NuvloBlock::ChecklistBlock{.id = id("O", n), .elements = {text(n + 60, "Lisbon")}}},
                .userDefinedValue = {{id("O", n), {"M-1042", "M-1077"}}}},
            NuvloBlock::EmbedBlock{.id = id("W", n), .userDefinedValue = {"https://video.example.com/embed/42", 360}},
            NuvloBlock::ProgressBlock{.id = id("S", n), .userDefinedValue = {0.65}},
            NuvloBlock::DividerBlock{.id = id("X", n)},
        };
        // Taken by non-const reference so that the blocks can be moved out; the section is rebuilt
        // on the next pass.
        for (auto& block : section) {
            // Must come before the move, which may leave the block empty. The extra 1 stands for
            // the comma between array entries: blocks of 300 and 500 bytes add 802.
            size += coding::encodeJSON(block).size() + 1;
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

// Built on the first call and kept for the whole run. main makes that call before the benchmarks
// start, so building the document is not timed, and both sides read the same bytes.
const std::string& documentText() {
    static const std::string text = coding::encodeJSON(makeDocument(1 << 20));
    return text;
}

void BM_BoostParse(benchmark::State& state) {
    const auto& text = documentText();
    for (auto _ : state) {
        // Made anew in each pass, so its allocation and release are part of the measured time. It
        // is declared before the value because the tree lives in its memory and must go first.
        boost::json::monotonic_resource arena;
        auto value = boost::json::parse(text, &arena);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The blocks are destroyed at the end of each pass, so freeing them counts as well as building
// them.
void BM_DocumentDecode(benchmark::State& state) {
    const auto& text = documentText();
    for (auto _ : state) {
        auto blocks = coding::decodeJSON<std::vector<NuvloBlock>>(text);
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The equivalent value is the document as a JSON tree; Boost only writes it out.
void BM_BoostSerialize(benchmark::State& state) {
    // Outside the loop, so parsing the tree is set-up and not timed; the arena has to outlive the
    // value that points into it.
    boost::json::monotonic_resource arena;
    const auto value = boost::json::parse(documentText(), &arena);
    for (auto _ : state) {
        auto out = boost::json::serialize(value);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * documentText().size()));
}

void BM_DocumentEncode(benchmark::State& state) {
    // Decoded from the shared text rather than taken from makeDocument, so this encoder and
    // Boost's serialiser start from the same document.
    const auto blocks = coding::decodeJSON<std::vector<NuvloBlock>>(documentText());
    for (auto _ : state) {
        auto out = coding::encodeJSON(blocks);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * documentText().size()));
}

// The reporter stores times under these function names, and main looks them up by the same
// strings, so a rename must be made in both places. The two sides of a ratio also need the same
// unit, because the stored times are in the benchmark's own unit.
BENCHMARK(BM_BoostParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostSerialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentEncode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Removes the flags the library knows from argv, so the check that follows sees just the
    // leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // The first arena of this size goes to mmap; freeing it raises malloc's threshold so
        // later ones come from the heap, for whichever benchmark runs first as for the others.
        boost::json::monotonic_resource arena;
        benchmark::DoNotOptimize(boost::json::parse(documentText(), &arena));
    }
    // Has to live past the run, since it collects the times that printRatio reads below.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::printf("document size %zu bytes\n", documentText().size());
    // Ours over Boost's, so 12 ms against 8 ms prints 1.50 and lower is better. If a filter leaves
    // out either benchmark, the line is silently missing.
    reporter.printRatio("decode/parse", "BM_DocumentDecode", "BM_BoostParse");
    reporter.printRatio("encode/serialize", "BM_DocumentEncode", "BM_BoostSerialize");
    benchmark::Shutdown();
    return 0;
}
