// Enter to the success notification for a full capture of a 1920x1080 screen of text: the real
// program signed in against the local service (which answers at once), the hotkey, a drag over
// the whole main monitor, Enter, and the notification as the session bus delivers it. Beside the
// whole, the parts the program's trace gives for each capture: recognition, PNG encoding and
// upload (side by side with the recognition), the send (from the later of the two to the message
// handed to the agent socket) and the agent's answer; "before the queue" is what comes between
// Enter and the capture entering the queue (the clipboard's PNG, closing the overlay). The first
// capture loads the recognition engines and is reported apart. Run it through
// bench/Nuvlo_Capture/capture-road-benchmark.sh.
//
//   bench_TextCaptureBenchmark [captures=9] [--page=FILE.png --peer-wall=MS --peer-cpu=MS]
//
// Target: median at most 600 ms on a quiet machine (`uptime`). With --page the monitor shows
// that picture instead (a dense page of a generated language, RecognitionScreensBenchmark.cpp),
// the target is 1.5 s, and the figures are put beside a warm Tesseract engine's reading of the
// same page told its language (the peer's wall and CPU times, measured by the script).
#include <QApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

#include "support/CapturingProgram.h"
#include "support/Figures.h"

namespace {

using namespace nuvlo::bench;

// "recognition-module": the first capture's load of the recognition module, within its recognition.
const std::vector<std::string> kParts{"recognition", "recognition-module", "png", "upload", "send", "answer", "total"};

void printParts(const char* label, const std::vector<CaptureFigures>& captures) {
    std::vector<double> whole;
    for (const auto& capture : captures) whole.push_back(capture.enterToNotificationMs);
    std::printf("  %s: Enter to notification median %.0f ms (min %.0f, max %.0f) over %zu\n", label, median(whole),
                *std::min_element(whole.begin(), whole.end()), *std::max_element(whole.begin(), whole.end()), whole.size());
    std::printf("    parts, median ms:");
    for (const auto& part : kParts) {
        std::vector<double> values;
        for (const auto& capture : captures) {
            if (const auto found = capture.partsMs.find(part); found != capture.partsMs.end()) values.push_back(found->second);
        }
        if (values.empty()) continue;  // a part of some captures only
        std::printf(" %s %.0f;", part == "total" ? "in the queue" : part.c_str(), median(values));
    }
    std::vector<double> before;
    for (const auto& capture : captures) {
        if (const auto found = capture.partsMs.find("total"); found != capture.partsMs.end()) {
            before.push_back(capture.enterToNotificationMs - found->second);
        }
    }
    std::printf(" before the queue %.0f\n", median(before));
    std::vector<double> cpu;
    for (const auto& capture : captures) cpu.push_back(capture.programCpuMs);
    std::printf("    the program's CPU time from Enter to notification (all threads), median %.0f ms\n", median(cpu));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int captures = 9;
    QString page;
    double peerWall = 0, peerCpu = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--page=")) page = arg.mid(7);
        else if (arg.startsWith("--peer-wall=")) peerWall = arg.mid(12).toDouble();
        else if (arg.startsWith("--peer-cpu=")) peerCpu = arg.mid(11).toDouble();
        else captures = std::max(1, arg.toInt());
    }
    const QImage pageImage = page.isEmpty() ? QImage() : QImage(page);
    if (!page.isEmpty() && pageImage.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(page));
        return 1;
    }
    TextScreenWindow text(QGuiApplication::primaryScreen(), pageImage);
    CapturingProgram program;
    if (const std::string failure = program.start(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    nuvlo::testing::spin(std::chrono::seconds(2));

    std::vector<CaptureFigures> first;
    std::vector<CaptureFigures> later;
    for (int index = 0; index <= captures; ++index) {
        std::string failure;
        const auto figures = program.capture(text, failure);
        if (!figures) {
            std::fprintf(stderr, "capture %d: %s\n%s\n", index + 1, failure.c_str(), program.trace().c_str());
            return 1;
        }
        (index == 0 ? first : later).push_back(*figures);
        std::fprintf(stderr, "capture %d: %.0f ms\n", index + 1, figures->enterToNotificationMs);
    }

    std::printf("Full capture of a %dx%d screen of text, signed in against the local service\n", text.pictureSize().width(),
                text.pictureSize().height());
    printParts("first capture (loads the engines)", first);
    printParts("later captures                   ", later);
    std::vector<double> whole;
    for (const auto& capture : later) whole.push_back(capture.enterToNotificationMs);
    if (page.isEmpty()) {
        std::printf("median Enter to notification / target 600 ms: %.2f\n", median(whole) / 600.0);
        return 0;
    }
    std::vector<double> recognition, cpu;
    for (const auto& capture : later) {
        if (const auto found = capture.partsMs.find("recognition"); found != capture.partsMs.end()) recognition.push_back(found->second);
        cpu.push_back(capture.programCpuMs);
    }
    std::printf("the page: %s; a warm Tesseract engine told its language reads it in %.0f ms wall, %.0f ms CPU\n", qPrintable(page),
                peerWall, peerCpu);
    if (peerWall > 0) {
        std::printf("median recognition / the peer's wall: %.2f\n", median(recognition) / peerWall);
        std::printf("median Enter to notification / the peer's wall: %.2f\n", median(whole) / peerWall);
    }
    if (peerCpu > 0) std::printf("median program CPU, Enter to notification / the peer's CPU: %.2f\n", median(cpu) / peerCpu);
    std::printf("median Enter to notification / target 1500 ms: %.2f\n", median(whole) / 1500.0);
    return 0;
}
