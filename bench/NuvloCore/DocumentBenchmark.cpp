// Decoding and re-encoding a large post (about 1 MiB of JSON) against Boost.JSON's bare parse
// and serialisation of the same text. The ratio of the two is printed at the end (stderr).

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/NuvloBlock.h"

namespace {

using namespace nuvlo::core;
using ElementType = NuvloElement::ElementType;
using BlockType = NuvloBlock::BlockType;

std::string id(const char* prefix, int number) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%04X-1C2D-4E3F-8A9B-%012d", prefix, number & 0xFFFF, number);
    return text;
}

NuvloElement text(int n, std::string content) { return NuvloElement::TextElement{id("E", n), std::move(content)}; }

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
        for (auto& block : section) {
            size += coding::encodeJSON(block).size() + 1;
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

const std::string& documentText() {
    static const std::string text = coding::encodeJSON(makeDocument(1 << 20));
    return text;
}

void BM_BoostParseSerialize(benchmark::State& state) {
    const auto& text = documentText();
    for (auto _ : state) {
        auto value = boost::json::parse(text);
        auto out = boost::json::serialize(value);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DocumentDecodeEncode(benchmark::State& state) {
    const auto& text = documentText();
    for (auto _ : state) {
        auto blocks = coding::decodeJSON<std::vector<NuvloBlock>>(text);
        auto out = coding::encodeJSON(blocks);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The parts, to see where the time goes.
void BM_DocumentDecode(benchmark::State& state) {
    const auto& text = documentText();
    for (auto _ : state) benchmark::DoNotOptimize(coding::decodeJSON<std::vector<NuvloBlock>>(text));
}

void BM_DocumentEncode(benchmark::State& state) {
    const auto blocks = coding::decodeJSON<std::vector<NuvloBlock>>(documentText());
    for (auto _ : state) benchmark::DoNotOptimize(coding::encodeJSON(blocks));
}

BENCHMARK(BM_BoostParseSerialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentDecodeEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentEncode)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration to report the ratio afterwards.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio() const {
        const auto boost = times_.find("BM_BoostParseSerialize");
        const auto ours = times_.find("BM_DocumentDecodeEncode");
        if (boost == times_.end() || ours == times_.end() || boost->second <= 0) return;
        std::fprintf(stderr,
                     "document size %zu bytes; decode+encode / Boost.JSON parse+serialize = %.2f (target <= 2.5)\n",
                     documentText().size(), ours->second / boost->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
