// Freezing every monitor: this application's X11 screen capture against maim and xwd capturing
// the same screen, all as whole programs writing the pixels to /dev/null, interleaved, medians of
// N runs. Run it through bench/Nuvlo_Capture/capture-benchmark.sh, which starts a 3840x2160 Xvfb
// of its own.
//
//   bench_CaptureFreezeBenchmark [runs=15]
//
// maim's cheapest raw form is BMP (`-f bmp`: uncompressed pixels behind a 54-byte header); `-u`
// leaves out the pointer, which our capture does not draw either. xwd dumps the root window's
// raw pixels behind a small header, the like of what our side writes. Our whole program is this
// executable started with --freeze-once: an X connection, the capture of every root window,
// the pixels written out. The capture inside the running application (Qt's connection, one
// read per monitor) is timed as well; that is the freeze a user waits for.
#include <QApplication>
#include <QCoreApplication>

#include <qcoro/qcorotask.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PlatformGui/Backends/X11ScreenCapture.h"
#include "support/Figures.h"
#include "support/TimedProcess.h"

namespace {

using namespace nuvlo::bench;
using nuvlo::platformgui::X11MonitorRegion;
using nuvlo::platformgui::X11ScreenCapture;

// The whole program of our side: connect, freeze every root window, write the pixels.
int freezeOnce(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 2;
    X11ScreenCapture capture(connection, [connection] {
        std::vector<X11MonitorRegion> regions;
        int index = 0;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it), ++index) {
            const QRect whole(0, 0, it.data->width_in_pixels, it.data->height_in_pixels);
            regions.push_back({nullptr, QStringLiteral("screen %1").arg(index), index, whole, whole, 1.0});
        }
        return regions;
    });
    const auto monitors = QCoro::waitFor(capture.captureMonitors());
    for (const auto& monitor : monitors) {
        const auto bytes = static_cast<std::size_t>(monitor.image.sizeInBytes());
        if (std::fwrite(monitor.image.constBits(), 1, bytes, stdout) != bytes) return 3;
    }
    xcb_disconnect(connection);
    return capture.usedSharedMemory() ? 0 : 4;
}

double timeProgram(const std::vector<std::string>& arguments) {
    const auto start = BenchClock::now();
    if (!runQuietly(arguments)) {
        std::fprintf(stderr, "%s failed\n", arguments[0].c_str());
        std::exit(1);
    }
    return millisecondsBetween(start, BenchClock::now());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--freeze-once") == 0) return freezeOnce(argc, argv);

    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::vector<std::string> ourProgram{self, "--freeze-once"};
    const std::vector<std::string> maim{"maim", "-u", "-f", "bmp", "/dev/null"};
    const std::vector<std::string> xwd{"xwd", "-root", "-silent", "-out", "/dev/null"};

    X11ScreenCapture inApplication;
    const auto freezeInApplication = [&] {
        const auto start = BenchClock::now();
        const auto monitors = QCoro::waitFor(inApplication.captureMonitors());
        const double elapsed = millisecondsBetween(start, BenchClock::now());
        if (monitors.empty() || !inApplication.usedSharedMemory()) {
            std::fprintf(stderr, "the capture in the application did not use shared memory\n");
            std::exit(1);
        }
        return elapsed;
    };

    // One untimed run each fills the caches.
    timeProgram(ourProgram);
    timeProgram(maim);
    timeProgram(xwd);
    freezeInApplication();

    std::vector<double> ours, theirs, rawPeer, inside;
    for (int run = 0; run < runs; ++run) {
        // Alternate who goes first, so neither always follows the other's traffic.
        if (run % 2 == 0) {
            ours.push_back(timeProgram(ourProgram));
            theirs.push_back(timeProgram(maim));
            rawPeer.push_back(timeProgram(xwd));
        } else {
            rawPeer.push_back(timeProgram(xwd));
            theirs.push_back(timeProgram(maim));
            ours.push_back(timeProgram(ourProgram));
        }
        inside.push_back(freezeInApplication());
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("Freezing a %dx%d screen, %d interleaved runs each, medians in ms\n", screen.width(), screen.height(), runs);
    std::printf("  ours, whole program (X11 capture, raw pixels to /dev/null): %8.1f\n", median(ours));
    std::printf("  maim -u -f bmp /dev/null:                                   %8.1f\n", median(theirs));
    std::printf("  xwd -root -silent -out /dev/null:                           %8.1f\n", median(rawPeer));
    std::printf("  ours, inside the running application:                       %8.1f\n", median(inside));
    std::printf("ratio ours in application / maim: %.3f\n", median(inside) / median(theirs));
    std::printf("ratio ours in application / xwd: %.3f\n", median(inside) / median(rawPeer));
    std::printf("ratio ours/maim (whole programs): %.3f\n", median(ours) / median(theirs));
    std::printf("ratio ours/xwd (whole programs): %.3f\n", median(ours) / median(rawPeer));
    return 0;
}
