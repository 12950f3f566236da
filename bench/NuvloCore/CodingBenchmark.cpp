// Decoding and encoding typed records through the coding layer against Boost.JSON doing the same
// work: its parse plus value_to (with tag_invoke for the same records) for decoding, value_from
// plus serialize for encoding. The coding layer decodes these records straight from the parser's
// events and needs no tree; Boost parses into a monotonic arena over one buffer allocated and
// touched once, so neither side pays page faults for fresh memory on every document. The
// ratios are printed last, one per line:
//   decode/value_to          typed decode against Boost's typed decode (target: at most 1.0)
//   decode/parse             typed decode against the bare parse, for reference
//   encode/serialize         typed encode against serialising the equivalent value (target: at most 1.5)
//   encode/value_from        typed encode against Boost's value_from plus serialize

#include <benchmark/benchmark.h>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "RatioReporter.h"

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

// Boost's own conversion of the same records, written as a user of Boost.JSON would.
namespace json = boost::json;

Status tag_invoke(json::value_to_tag<Status>, const json::value& value) {
    const json::string& text = value.as_string();
    if (text == "draft") return Status::draft;
    if (text == "published") return Status::published;
    if (text == "archived") return Status::archived;
    throw std::invalid_argument("unknown status");
}

Author tag_invoke(json::value_to_tag<Author>, const json::value& value) {
    const json::object& members = value.as_object();
    return Author{json::value_to<std::string>(members.at("id")), json::value_to<std::string>(members.at("name")),
                  members.at("level").to_number<std::int64_t>()};
}

Record tag_invoke(json::value_to_tag<Record>, const json::value& value) {
    const json::object& members = value.as_object();
    Record record;
    record.id = json::value_to<std::string>(members.at("id"));
    record.title = json::value_to<std::string>(members.at("title"));
    record.count = members.at("count").to_number<std::int64_t>();
    record.score = members.at("score").to_number<double>();
    if (const auto* note = members.if_contains("note"); note != nullptr && !note->is_null()) {
        record.note = json::value_to<std::string>(*note);
    }
    record.status = json::value_to<Status>(members.at("status"));
    record.author = json::value_to<Author>(members.at("author"));
    record.createdAt = nuvlo::runtime::Date::fromSecondsSince1970(members.at("createdAt").to_number<double>());
    return record;
}

void tag_invoke(json::value_from_tag, json::value& value, Status status) {
    value = nuvlo::core::coding::rawValue(status);
}

void tag_invoke(json::value_from_tag, json::value& value, const Author& author) {
    json::object& members = value.emplace_object();
    members.reserve(3);
    members.emplace("id", author.id);
    members.emplace("name", author.name);
    members.emplace("level", author.level);
}

void tag_invoke(json::value_from_tag, json::value& value, const Record& record) {
    json::object& members = value.emplace_object();
    members.reserve(8);
    members.emplace("id", record.id);
    members.emplace("title", record.title);
    members.emplace("count", record.count);
    members.emplace("score", record.score);
    if (record.note) members.emplace("note", *record.note);
    members.emplace("status", json::value_from(record.status, members.storage()));
    members.emplace("author", json::value_from(record.author, members.storage()));
    members.emplace("createdAt", record.createdAt.secondsSince1970());
}

const std::vector<Record>& sampleRecords() {
    static const auto records = nuvlo::core::coding::decodeJSON<std::vector<Record>>(sampleText());
    return records;
}

// One buffer for every parse on Boost's side, larger than the tree of the sample, its pages
// written once here.
std::vector<unsigned char>& arenaBuffer() {
    static std::vector<unsigned char> buffer(16u << 20, 1);
    return buffer;
}

void BM_BoostParse(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) {
        json::monotonic_resource arena(arenaBuffer().data(), arenaBuffer().size());
        auto value = json::parse(text, &arena);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_BoostValueTo(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) {
        json::monotonic_resource arena(arenaBuffer().data(), arenaBuffer().size());
        auto records = json::value_to<std::vector<Record>>(json::parse(text, &arena));
        benchmark::DoNotOptimize(records);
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

// Serialising a value that already exists: the floor for any encoder that writes this text.
void BM_BoostSerialize(benchmark::State& state) {
    json::monotonic_resource arena;
    const json::value value = json::value_from(sampleRecords(), &arena);
    for (auto _ : state) {
        auto text = json::serialize(value);
        benchmark::DoNotOptimize(text);
    }
}

void BM_BoostValueFrom(benchmark::State& state) {
    const auto& records = sampleRecords();
    for (auto _ : state) {
        json::monotonic_resource arena;
        auto text = json::serialize(json::value_from(records, &arena));
        benchmark::DoNotOptimize(text);
    }
}

void BM_CodingEncode(benchmark::State& state) {
    const auto& records = sampleRecords();
    for (auto _ : state) {
        auto text = nuvlo::core::coding::encodeJSON(records);
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(BM_BoostParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostValueTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodingDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostSerialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostValueFrom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodingEncode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // The first arena of this size goes to mmap; freeing it raises malloc's threshold so
        // later ones come from the heap, for whichever benchmark runs first as for the others.
        boost::json::monotonic_resource arena;
        benchmark::DoNotOptimize(boost::json::parse(sampleText(), &arena));
        arenaBuffer();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.printRatio("decode/parse", "BM_CodingDecode", "BM_BoostParse");
    reporter.printRatio("encode/value_from", "BM_CodingEncode", "BM_BoostValueFrom");
    reporter.printRatio("decode/value_to", "BM_CodingDecode", "BM_BoostValueTo");
    reporter.printRatio("encode/serialize", "BM_CodingEncode", "BM_BoostSerialize");
    benchmark::Shutdown();
    return 0;
}
