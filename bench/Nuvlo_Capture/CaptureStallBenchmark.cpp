// How long the main thread goes without a turn of its event loop while one capture of a 1920x1080
// text screenshot goes through the capture queue: the real recogniser and PNG writer, a
// conversation store, object storage and notifications of the tests (in process, answering at
// once). Two measures: the longest gap between beats of a 1 ms heartbeat timer (wall time: what the
// user sees), and the most CPU time the main thread itself spent between two beats (its own work;
// the rest of a gap is the thread waiting for a core while the workers and the rest of the machine
// run). The last line gives the worst heartbeat gap over all captures (target < 16 ms: one frame
// at 60 Hz); run it on a quiet machine (`uptime`).
//
//   bench_CaptureStallBenchmark [--benchmark_repetitions=...]
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Nuvlo_Capture/Posting/PostStore.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/support/PipelineFakes.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "support/RunTask.h"
#include "support/SyntheticScreens.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::PostItem;
using nuvlo::capture::PostStore;

constexpr const char* kAgent = "agent-config-1";

// The calling thread's CPU time in nanoseconds.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Watches the main thread's event loop while it is alive.
class StallMeter {
public:
    StallMeter() {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        lastCpu_ = threadCpuNs();
        heartbeat_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            longestGap_ = std::max(longestGap_, now - last_);
            mostCpu_ = std::max(mostCpu_, cpu - lastCpu_);
            last_ = now;
            lastCpu_ = cpu;
        });
        heartbeat_.start(1);
    }

    double longestGapMs() const { return static_cast<double>(longestGap_) / 1e6; }
    double mostCpuMs() const { return static_cast<double>(mostCpu_) / 1e6; }

private:
    QElapsedTimer clock_;
    QTimer heartbeat_;
    qint64 last_ = 0;
    qint64 lastCpu_ = 0;
    qint64 longestGap_ = 0;
    qint64 mostCpu_ = 0;
};

const QImage& capture() {
    static const QImage screen = nuvlo::bench::textScreenshot(1920, 1080);
    return screen;
}

nuvlo::capture::TesseractRecognizer& recognizer() {
    // Made once, as the application makes it: loading the language data is not part of a capture.
    static nuvlo::capture::TesseractRecognizer engines;
    return engines;
}

std::vector<double> gaps;
std::vector<double> cpuStretches;

void BM_CaptureStall(benchmark::State& state) {
    nuvlo::testing::FakeConversationStore store;
    store.signIn("user-1");
    store.loadConversation(kAgent);
    nuvlo::testing::FakeUploader uploader;
    nuvlo::testing::RecordingNotifications notifications;
    orvane::ui::UserNotificationCenter center(notifications);
    nuvlo::capture::UploadedImageCache cache;
    nuvlo::core::WorkspaceData workspace;
    workspace.workspaceID = "ws-1";
    nuvlo::core::GroupData group;
    group.groupID = "group-1";

    for (auto _ : state) {
        PostStore::Services services;
        services.recognizer = &recognizer();
        services.uploader = &uploader;
        services.notifications = &center;
        services.imageCache = &cache;
        services.agentConfigID = kAgent;
        services.webAppDomain = "web.test";
        PostStore queue(services);
        queue.nuvloStore = &store;

        double gap = 0, cpu = 0;
        {
            StallMeter meter;
            nuvlo::testing::runTask(queue.post("", {capture()}, workspace, group), 120s);
            gap = meter.longestGapMs();
            cpu = meter.mostCpuMs();
        }
        const PostItem& item = queue.postItems.get().begin()->second;
        if (item.status.kind != PostItem::Status::Kind::finished) {
            state.SkipWithError("the capture did not finish");
            break;
        }
        std::fprintf(stderr, "capture %zu: gap %.1f ms, main cpu %.1f ms\n", gaps.size(), gap, cpu);
        gaps.push_back(gap);
        cpuStretches.push_back(cpu);
        state.counters["gap_ms"] = gap;
        state.counters["main_cpu_ms"] = cpu;
    }
}

// The same heartbeat with nothing to do for as long as a capture takes: what the machine alone
// costs the main thread (on a busy machine it waits for a core whatever the queue does).
std::vector<double> idleGaps;

void BM_IdleHeartbeat(benchmark::State& state) {
    for (auto _ : state) {
        StallMeter meter;
        nuvlo::testing::spin(3s);
        idleGaps.push_back(meter.longestGapMs());
        state.counters["gap_ms"] = idleGaps.back();
    }
}

BENCHMARK(BM_CaptureStall)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleHeartbeat)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Drawn and loaded before any capture is watched.
    capture();
    recognizer();
    benchmark::RunSpecifiedBenchmarks();
    if (gaps.empty()) return 1;
    std::printf("captures: %zu; longest heartbeat gap per capture, median %.1f ms; main thread's own CPU between two "
                "beats, median %.1f ms, most %.1f ms\n",
                gaps.size(), median(gaps), median(cpuStretches), *std::max_element(cpuStretches.begin(), cpuStretches.end()));
    if (!idleGaps.empty()) {
        std::printf("idle heartbeat, no capture: longest gap %.1f ms\n", *std::max_element(idleGaps.begin(), idleGaps.end()));
    }
    std::printf("longest main-thread stall during a capture: %.1f ms (target < 16)\n",
                *std::max_element(gaps.begin(), gaps.end()));
    benchmark::Shutdown();
    return 0;
}
