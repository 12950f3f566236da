// Applying recorded websocket change events to a filled store: 5,000 cached posts listed in 50
// view sections (50 groups, one feed view each, 100 posts per section), members and workspace
// loaded. The 10,000 events are decoded before timing, in the mix the service sends: post
// updates most, then views, creations, stars, moves, deletions, unread counts, workspace renames
// and comments (which the comment lists apply, not the store core). Each event is timed on its
// own, both in wall time and in the thread's CPU time: on a shared machine a thread that is
// preempted mid-event shows milliseconds of wall time it never ran, so the per-event limit is
// judged on CPU time. The whole stream runs three times on fresh stores, and the run with the
// least total time is reported.
// Last line: the largest single event's CPU time in that run (target: at most 2 ms).

#include <QCoreApplication>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloSocketSupport/ChangeNotifyData.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "Platform/Runtime/UserDefaults.h"

namespace {

using namespace nuvlo::core;
using nuvlo::socketsupport::ChangeNotifyData;
using nuvlo::store::NuvloStore;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;
using Clock = std::chrono::steady_clock;

constexpr int kGroups = 50;
constexpr int kPostsPerGroup = 100;
constexpr int kEvents = 10'000;
constexpr int kMembers = 20;

std::string groupID(int index) { return "g" + std::to_string(index % kGroups); }
std::string postID(int index) { return "n" + std::to_string(index); }

MemberData member(int index) {
    MemberData value;
    value.memberID = "m" + std::to_string(index % kMembers);
    value.name = "Member " + std::to_string(index % kMembers);
    return value;
}

NuvloData post(int index, const std::string& title) {
    NuvloData value;
    value.nuvloID = postID(index);
    value.groupInfo.groupID = groupID(index);
    value.authorMemberInfo = member(index);
    value.title = title;
    value.createAt = nuvlo::runtime::Date::fromSecondsSince1970(1'700'000'000 + index);
    return value;
}

ChangeNotifyData recorded(int index, const std::string& event, const std::string& eventData) {
    const std::string text = R"({"codes":{"k)" + std::to_string(index) +
                             R"(":{"version":1,"latestChangeEvent":{"event":")" + event + R"(","eventData":)" +
                             eventData + R"(},"trigger":{}}}})";
    return coding::decodeJSON<ChangeNotifyData>(text);
}

std::string postData(int index, const std::string& title) {
    return R"({"workspaceId":"w1","channelId":")" + groupID(index) + R"(","nuvloId":")" + postID(index) +
           R"(","nuvloInfo":)" + coding::encodeJSON(post(index, title)) + "}";
}

// The i-th event; posts beyond the cached 5,000 are new ones.
ChangeNotifyData event(int i) {
    const int cached = (i * 7919) % (kGroups * kPostsPerGroup);
    const std::string n = postID(cached);
    switch (i % 20) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6:
            return recorded(i, "NuvloUpdated", postData(cached, "Edited " + std::to_string(i)));
        case 7: case 8: case 9:
            return recorded(i, "NuvloViewed", R"({"workspaceId":"w1","memberId":")" + member(i).memberID +
                                                  R"(","nuvloId":")" + n +
                                                  R"(","nuvloInfo":{"nuvloId":")" + n +
                                                  R"(","viewedMemberInfo":{"members":[],"counts":0}}})");
        case 10: case 11:
            return recorded(i, "NuvloCreated", postData(kGroups * kPostsPerGroup + i, "New " + std::to_string(i)));
        case 12:
            return recorded(i, "NuvloStarred", R"({"workspaceId":"w1","nuvloId":")" + n + R"(","memberId":"m0"})");
        case 13:
            return recorded(i, "NuvloUnstarred", R"({"workspaceId":"w1","nuvloId":")" + n + R"(","memberId":"m0"})");
        case 14:
            return recorded(i, "NuvloMoved", R"({"workspaceId":"w1","channelId":")" + groupID(cached) +
                                                 R"(","fromChannelId":")" + groupID(cached) + R"(","nuvloId":")" + n +
                                                 R"(","triggerMemberId":"m1","nuvloInfo":)" +
                                                 coding::encodeJSON(post(cached, "moved")) + "}");
        case 15:
            return recorded(i, "NuvloDeleted", R"({"nuvloId":")" + n + R"(","workspaceId":"w1","receiverId":")" +
                                                   groupID(cached) + R"(","authorMemberId":"m1","createAt":1700000000})");
        case 16:
            return recorded(i, "ThreadsUnreadCountUpdated",
                            R"({"workspaceId":"w1","memberId":"m0","broadcastToMember":true,"threadsUnreadCount":)" +
                                std::to_string(i % 30) + "}");
        case 17:
            return recorded(i, "WorkspaceUpdated", R"({"workspaceId":"w1","memberId":"m1","broadcastToRoom":true,)"
                                                   R"("workspaceInfo":{"name":"Team )" + std::to_string(i) + R"("}})");
        default:
            return recorded(i, "CommentDeleted",
                            R"({"workspaceId":"w1","nuvloId":")" + n + R"(","commentId":"c)" + std::to_string(i) + "\"}");
    }
}

void fill(NuvloStore& store) {
    WorkspaceData workspace;
    workspace.workspaceID = "w1";
    workspace.name = "Team";
    workspace.userMemberInfo = member(0);
    store.allWorkspaces.set(Loadable<AnyStreamable<WorkspaceData>>::loaded({{workspace}, std::nullopt}));
    std::vector<MemberData> members;
    for (int i = 0; i < kMembers; ++i) members.push_back(member(i));
    store.workspacesMembers.set({{"w1", Loadable<AnyStreamable<MemberData>>::loaded({members, std::nullopt})}});

    WorkspaceGroupsData groups;
    for (int g = 0; g < kGroups; ++g) {
        GroupData group;
        group.groupID = groupID(g);
        group.name = "Group " + std::to_string(g);
        group.belongTo = "team";
        ViewInfo view;
        view.viewID = "v" + std::to_string(g);
        group.viewInfo = {view};
        groups.team.push_back(group);
    }
    store.workspacesGroups.set({{"w1", Loadable<WorkspaceGroupsData>::loaded(groups)}});

    std::map<std::string, NuvloData> posts;
    std::map<std::string, NuvloStore::ViewSections> sections;
    std::vector<std::string> all;
    for (int index = 0; index < kGroups * kPostsPerGroup; ++index) {
        posts.emplace(postID(index), post(index, "Post " + std::to_string(index)));
        auto& section = sections["v" + std::to_string(index % kGroups)]["NULL"];
        if (section.state() == orvane::essentials::LoadableState::notRequested) {
            section = Loadable<AnyQueryStreamable<std::string>>::loaded({{}, NextQuery{}});
        }
        section.mutateData([&](auto& page) { page.items.push_back(postID(index)); });
        all.push_back(postID(index));
    }
    store.nuvlos.set(std::move(posts));
    store.viewsNuvloIDs.set(std::move(sections));
    store.workspacesNuvloIDs.set({{"w1", Loadable<AnyStreamable<std::string>>::loaded({all, std::nullopt})}});
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Run {
    double seconds = 0;         // wall time of all events
    double largestWall = 0;     // the largest single event, wall time
    double largest = 0;         // the largest single event, CPU time of the thread
    std::size_t largestIndex = 0;
};

Run run(const std::vector<std::vector<ChangeNotifyData>>& events, const nuvlo::store::Services& services,
        nuvlo::platform::UserDefaults& defaults) {
    auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                       "https://127.0.0.1:9", {}, [] {});
    NuvloStore store(std::move(repository), services, NuvloStore::Settings{&defaults});
    fill(store);
    Run result;
    for (const auto& change : events) {
        const auto start = Clock::now();
        const double cpuStart = threadSeconds();
        store.handleChangeNotify(change);
        const double cpu = threadSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        result.seconds += wall;
        result.largestWall = std::max(result.largestWall, wall);
        if (cpu > result.largest) {
            result.largest = cpu;
            result.largestIndex = static_cast<std::size_t>(&change - events.data());
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // One debug line per dropped event would measure the log, not the store.
    nuvlo::runtime::logger("NuvloStore")->set_level(spdlog::level::off);
    std::vector<std::vector<ChangeNotifyData>> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) events.push_back({event(i)});

    const nuvlo::store::Services services = nuvlo::store::makeServices();
    const std::string folder = "/tmp/nuvlo-store-bench-" + std::to_string(QCoreApplication::applicationPid());
    nuvlo::platform::UserDefaults defaults(folder);
    // Throughput is the median run; the largest single event is the largest of every run, since
    // the target is about the worst event a user can meet, not the luckiest run.
    std::vector<double> seconds;
    double largest = 0;
    for (int round = 0; round < 3; ++round) {
        const Run current = run(events, services, defaults);
        std::printf("run %d: %.0f events/s, largest single event %.3f ms CPU (event %zu), %.3f ms wall\n",
                    round + 1, kEvents / current.seconds, current.largest * 1e3, current.largestIndex,
                    current.largestWall * 1e3);
        seconds.push_back(current.seconds);
        largest = std::max(largest, current.largest);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("events per second (median run): %.0f\n", kEvents / seconds[seconds.size() / 2]);
    std::printf("largest single event over all runs: %.3f ms CPU (target <= 2 ms)\n", largest * 1e3);
    return 0;
}
