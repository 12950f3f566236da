// From the capture trigger to the overlays painted on both outputs of a Wayland session (the
// screen frozen through the desktop portal, split per output, one full-screen overlay each),
// beside grim reading the same two outputs, interleaved, medians of N runs. Run it through
// bench/PlatformGui/wayland-capture-benchmark.sh, which starts the tests' headless sway session.
//
//   bench_WaylandCaptureBenchmark [runs=15]
#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "../Nuvlo_Capture/support/Figures.h"
#include "../Nuvlo_Capture/support/IdleCaptureServices.h"
#include "../Nuvlo_Capture/support/TimedProcess.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"
#include "Platform/Runtime/SystemClock.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "PlatformGui/Clipboard/QtClipboard.h"

namespace {

using namespace nuvlo;
using namespace nuvlo::bench;
using namespace std::chrono_literals;

template <class Condition>
bool runEventsUntil(Condition condition, std::chrono::milliseconds limit) {
    QTimer tick;
    tick.start(2);
    const auto deadline = BenchClock::now() + limit;
    while (!condition()) {
        if (BenchClock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The application's capture with stand-ins for where a capture's result goes; tells when every
// overlay has finished its first paint.
class Harness final : public QObject {
public:
    Harness() : store_(screenCapture_, clipboard_, platform::systemClock(), QDBusConnection::sessionBus()) {
        store_.setStores(&postStore_, &appStore_, &windowManager_);
        qApp->installEventFilter(this);
        connect(&store_, &capture::CaptureStore::notificationPosted, this, [this](const QString& name) {
            if (name == QLatin1String(capture::CaptureStore::kWillBeginCaptureProcess) && !frozenAt_) frozenAt_ = BenchClock::now();
        });
    }
    ~Harness() override { qApp->removeEventFilter(this); }

    // Trigger to every overlay painted, and when the outputs were frozen.
    std::optional<std::pair<double, double>> timeCapture() {
        painted_.clear();
        frozenAt_.reset();
        const auto start = BenchClock::now();
        store_.startCapture();
        const bool painted = runEventsUntil(
            [this] {
                if (qsizetype(store_.windows().size()) != QGuiApplication::screens().size()) return false;
                for (const auto* window : store_.windows()) {
                    if (!painted_.contains(&window->view())) return false;
                }
                return true;
            },
            10s);
        const auto paintedAt = BenchClock::now();
        store_.closeAllOverlayWindows();
        runEventsUntil([] { return true; }, 1s);
        if (!painted || !frozenAt_) return std::nullopt;
        return std::pair{millisecondsBetween(start, *frozenAt_), millisecondsBetween(start, paintedAt)};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the paint before the view does; the view has painted once the event
        // has been handled, which the next pass of the loop checks.
        if (event->type() == QEvent::Paint) {
            if (auto* view = qobject_cast<capture::CaptureOverlayView*>(watched)) painted_.insert(view);
        }
        return false;
    }

private:
    platformgui::WaylandScreenCapture screenCapture_;
    platformgui::QtClipboard clipboard_;
    IdlePostStore postStore_;
    IdleAppStore appStore_;
    IdleWindowManager windowManager_;
    capture::CaptureStore store_;
    std::set<const QObject*> painted_;
    std::optional<BenchClock::time_point> frozenAt_;
};

// grim reading both outputs at once, each to a file, as its users run it.
std::optional<double> timeGrim(const QString& folder) {
    const auto start = BenchClock::now();
    std::vector<pid_t> running;
    for (QScreen* screen : QGuiApplication::screens()) {
        running.push_back(spawnQuietly({"grim", "-o", screen->name().toStdString(), (folder + '/' + screen->name() + ".png").toStdString()}));
    }
    bool ok = true;
    for (pid_t pid : running) ok = waitForExit(pid) && ok;
    if (!ok) return std::nullopt;
    return millisecondsBetween(start, BenchClock::now());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || QGuiApplication::screens().size() < 2) {
        std::fprintf(stderr, "the benchmark needs a Wayland session with two outputs (bench/PlatformGui/wayland-capture-benchmark.sh)\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QTemporaryDir folder;
    Harness harness;
    std::vector<double> frozen, painted, grim;
    // One untimed run each: the first capture loads fonts and the portal's first answer starts its backend.
    if (!harness.timeCapture() || !timeGrim(folder.path())) {
        std::fprintf(stderr, "the warm-up capture failed\n");
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        const bool oursFirst = run % 2 == 0;
        std::optional<std::pair<double, double>> ours;
        std::optional<double> theirs;
        if (oursFirst) ours = harness.timeCapture();
        runEventsUntil([] { return false; }, 200ms);
        theirs = timeGrim(folder.path());
        if (!oursFirst) {
            runEventsUntil([] { return false; }, 200ms);
            ours = harness.timeCapture();
        }
        if (!ours || !theirs) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        frozen.push_back(ours->first);
        painted.push_back(ours->second);
        grim.push_back(*theirs);
        runEventsUntil([] { return false; }, 200ms);
    }
    QString layout;
    for (QScreen* screen : QGuiApplication::screens()) {
        layout += screen->name() + ' ' + QString::number(screen->size().width()) + 'x' + QString::number(screen->size().height()) + ' ';
    }
    std::printf("Wayland capture on %s, %d interleaved runs each, medians in ms\n", layout.trimmed().toUtf8().constData(), runs);
    std::printf("  ours, both outputs frozen through the portal:  %8.1f\n", median(frozen));
    std::printf("  ours, trigger to both overlays painted:        %8.1f\n", median(painted));
    std::printf("  grim, both outputs read to files:              %8.1f\n", median(grim));
    std::printf("ratio ours painted / grim: %.2f\n", median(painted) / median(grim));
    return 0;
}
