// Decoding typed records through the coding layer against Boost.JSON's bare parse of the same
// bytes. The coding layer parses with Boost.JSON and then walks the tree, so its time is the
// parse plus the walk; the ratio printed at the end is the cost of the typed decode relative to
// the parse alone (target: at most 2.0).

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"

namespace {

enum class Status { draft, published, archived };

struct Author {
    std::string id;
    std::string name;
    std::int64_t level = 0;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &Author::id), required("name", &Author::name),
                          required("level", &Author::level)};
    }
};

struct Record {
    std::string id;
    std::string title;
    std::int64_t count = 0;
    double score = 0;
    std::optional<std::string> note;
    Status status = Status::draft;
    Author author;
    nuvlo::runtime::Date createdAt;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &Record::id),         required("title", &Record::title),
                          required("count", &Record::count),   required("score", &Record::score),
                          optional("note", &Record::note),     required("status", &Record::status),
                          required("author", &Record::author), required("createdAt", &Record::createdAt)};
    }
};

}  // namespace

template <>
struct nuvlo::core::coding::EnumCases<Status> {
    static constexpr std::string_view typeName = "Status";
    static constexpr std::array cases{std::pair{Status::draft, std::string_view("draft")},
                                      std::pair{Status::published, std::string_view("published")},
                                      std::pair{Status::archived, std::string_view("archived")}};
};

namespace {

// About 1 MiB of records, every second one with a note.
const std::string& sampleText() {
    static const std::string text = [] {
        constexpr std::size_t kTarget = 1 << 20;
        const char* statuses[] = {"draft", "published", "archived"};
        std::string json = "[";
        for (int i = 0; json.size() < kTarget; ++i) {
            if (i > 0) json += ',';
            json += R"({"id":"0D1E2F30-4152-6374-8596-A7B8C9D0E1F)" + std::to_string(i % 10) + R"(","title":"Capture )" +
                    std::to_string(i) + R"( of the weekly planning board","count":)" + std::to_string(i * 7) +
                    R"(,"score":)" + std::to_string(i) + ".25";
            if (i % 2 == 0) json += R"(,"note":"recognised text with some words in it")";
            json += R"(,"status":")" + std::string(statuses[i % 3]) +
                    R"(","author":{"id":"U)" + std::to_string(i % 97) + R"(","name":"Member )" +
                    std::to_string(i % 97) + R"(","level":)" + std::to_string(i % 5) +
                    R"(},"createdAt":1700000000.5})";
        }
        json += "]";
        return json;
    }();
    return text;
}

void BM_BoostParse(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) {
        auto value = boost::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CodingDecode(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) {
        auto records = nuvlo::core::coding::decodeJSON<std::vector<Record>>(text);
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_BoostParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodingDecode)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto parse = reporter.times.find("BM_BoostParse");
    const auto decode = reporter.times.find("BM_CodingDecode");
    if (parse != reporter.times.end() && decode != reporter.times.end() && parse->second > 0) {
        std::printf("coding decode / bare parse: %.2f (target <= 2.0)\n", decode->second / parse->second);
    }
    benchmark::Shutdown();
    return 0;
}
