// Incoming change notifications through the websocket message handler against a bare Boost.JSON
// parse of the same frames into a value tree (on the default allocator). The handler reads each
// frame once, decoding the envelope and every change into typed values as the parser reports
// them (nested records without their own event decoder as small trees in one arena), so its time
// is one parse plus the typed values it builds. The stream is 10,000 frames of the kinds the
// service sends, in a fixed mix. The handler's log is off: one line per frame would measure the
// log, not the decode.
// The ratio on the last line is handler time / bare parse time (target: at most 2.0).

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/ManualClock.h"
#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"

namespace {

constexpr int kFrames = 10'000;

std::string member(int i) {
    return R"({"name":"Member )" + std::to_string(i % 37) + R"(","role":"Poster","status":"Normal",)"
           R"("avatarUrl":"https://avatars.example/)" + std::to_string(i % 37) + R"(.png","memberId":"m)" +
           std::to_string(i % 37) + R"("})";
}

std::string post(int i) {
    return R"({"nuvloId":"n)" + std::to_string(i) +
           R"(","allowGuestMemberComment":true,"allowGuestMemberReact":false,"allowWorkspaceMemberComment":true,)"
           R"("allowWorkspaceMemberReact":true,"authorMemberInfo":)" + member(i) +
           R"(,"blocks":[{"id":"b1","type":"rich_texts","indent":0,"elements":[{"id":"e1","type":"text",)"
           R"("text":"Notes from the planning meeting, item )" + std::to_string(i) +
           R"("}]},{"id":"b2","type":"hr","indent":0}],"commentCounts":)" + std::to_string(i % 9) +
           R"(,"createAt":1700000000,"hasStarred":false,"isPinned":false,"isPublic":true,"lastViewInfo":{},)"
           R"("reactionInfo":[],"groupInfo":{"groupId":"g1"},"title":"Planning )" + std::to_string(i) +
           R"(","viewedMemberInfo":{"counts":2,"members":[)" + member(i + 1) + R"(]},"editingMemberInfo":[]})";
}

std::string change(const std::string& event, const std::string& eventData, int i) {
    return R"({"codes":{"k)" + std::to_string(i) + R"(":{"version":)" + std::to_string(i % 50 + 1) +
           R"(,"latestChangeEvent":{"event":")" + event + R"(","eventData":)" + eventData +
           R"(},"trigger":{"nuvloTraceId":"t)" + std::to_string(i) + R"("}}}})";
}

// The i-th frame of the stream: posts created and updated most, then comments, stars,
// reactions and workspace events.
std::string frame(int i) {
    const std::string n = std::to_string(i);
    std::string data;
    switch (i % 8) {
        case 0:
        case 1:
            data = change(i % 8 == 0 ? "NuvloCreated" : "NuvloUpdated",
                          R"({"workspaceId":"w1","channelId":"g1","nuvloId":"n)" + n + R"(","nuvloInfo":)" + post(i) + "}",
                          i);
            break;
        case 2:
            data = change("CommentCreated",
                          R"({"workspaceId":"w1","nuvloId":"n)" + n + R"(","title":"Planning","commentInfo":{"commentId":"c)" +
                              n + R"(","commentAuthor":)" + member(i) +
                              R"(,"createAt":1700000100,"updateAt":1700000100},"files":[],"medias":[]})",
                          i);
            break;
        case 3:
            data = change("NuvloStarred", R"({"workspaceId":"w1","nuvloId":"n)" + n + R"(","memberId":"m1"})", i);
            break;
        case 4:
            data = change("ReactionCreated",
                          R"({"reactionInfo":{"code":"thumbs_up","reactionId":"r)" + n + R"(","reactionAuthor":)" +
                              member(i) + R"(},"title":"Planning","nuvloId":"n)" + n +
                              R"(","triggerMemberId":"m2","workspaceId":"w1"})",
                          i);
            break;
        case 5:
            data = change("NuvloDeleted",
                          R"({"nuvloId":"n)" + n + R"(","workspaceId":"w1","receiverId":"g1","authorMemberId":"m1",)"
                          R"("createAt":1700000000.25})",
                          i);
            break;
        case 6:
            data = change("WorkspaceUpdated",
                          R"({"workspaceId":"w1","memberId":"m1","broadcastToRoom":true,)"
                          R"("workspaceInfo":{"name":"Team","logo":null}})",
                          i);
            break;
        default:
            data = change("ThreadsUnreadCountUpdated",
                          R"({"workspaceId":"w1","memberId":"m1","broadcastToMember":false,"threadsUnreadCount":)" +
                              std::to_string(i % 13) + "}",
                          i);
            break;
    }
    return R"({"id":"F)" + n + R"(","action":"notification","path":"change_notify","data":[)" + data +
           R"(],"meta":{"seqNo":)" + n + R"(,"version":"service 1"}})";
}

const std::vector<std::string>& stream() {
    static const std::vector<std::string> frames = [] {
        std::vector<std::string> all;
        all.reserve(kFrames);
        for (int i = 0; i < kFrames; ++i) all.push_back(frame(i));
        return all;
    }();
    return frames;
}

void BM_BareParse(benchmark::State& state) {
    const auto& frames = stream();
    for (auto _ : state) {
        for (const auto& text : frames) {
            auto value = boost::json::parse(text);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_Handler(benchmark::State& state) {
    const auto& frames = stream();
    static nuvlo::runtime::ManualClock clock;
    static const nuvlo::socketsupport::NuvloSocketMessageHandler handler(clock);
    for (auto _ : state) {
        int handled = 0;
        for (const auto& text : frames) {
            handler.handleMessage(text, [&](nuvlo::socketsupport::IncomingMessageType message) {
                ++handled;
                benchmark::DoNotOptimize(message);
            });
        }
        // Every frame must decode, or the time would be that of the error path.
        if (handled != kFrames) {
            std::fprintf(stderr, "only %d of %d frames decoded\n", handled, kFrames);
            std::abort();
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Handler)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // seconds per iteration
};

}  // namespace

int main(int argc, char** argv) {
    nuvlo::runtime::logger("NuvloSocketMessageHandler")->set_level(spdlog::level::off);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto parse = reporter.times.find("BM_BareParse");
    const auto handler = reporter.times.find("BM_Handler");
    if (parse != reporter.times.end() && handler != reporter.times.end() && parse->second > 0) {
        std::printf("bare parse: %.0f frames/s\n", kFrames / parse->second);
        std::printf("handler:    %.0f frames/s\n", kFrames / handler->second);
        std::printf("handler / bare parse: %.2f (target <= 2.0)\n", handler->second / parse->second);
    }
    benchmark::Shutdown();
    return 0;
}
