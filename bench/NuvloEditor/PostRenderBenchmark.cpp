// Laying out and painting a 300-block post at 800 px width, offscreen: the first time (the
// views are made, laid out and painted, code is coloured) and again (a repaint of the same
// views). The post is shown as a reader sees it, in a scroll area 800 px wide and 900 px
// high, so a paint covers the visible part of the post. Medians of N runs, in wall time and in
// the main thread's processor time; the last lines are each time over its target (50 ms for
// the first layout and paint, 8 ms for a repaint).
//
//   QT_QPA_PLATFORM=offscreen bench_PostRenderBenchmark [runs=25]

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloEditor/BlocksRenderer.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::editor;
using BlockType = NuvloBlock::BlockType;
using ElementType = NuvloElement::ElementType;
using Clock = std::chrono::steady_clock;

int counter = 0;
std::string id() { return "B-" + std::to_string(++counter); }
NuvloElement text(std::string content) { return NuvloElement::TextElement{id(), std::move(content)}; }

std::vector<NuvloElement> sentence(int n) {
    return {text("Section " + std::to_string(n) + ": the capture queue now uploads images in parallel and "),
            NuvloElement::NestableElement{.id = id(), .type = ElementType::bold, .elements = {text("retries failed uploads")}},
            text(" automatically, as discussed with "), NuvloElement::UserElement{.id = id(), .text = "Mira Olsen"},
            text(" in "),
            NuvloElement::LinkElement{.id = id(), .text = "the design notes", .value = "https://wiki.example.com/design",
                                      .elements = {text("the design notes")}},
            text(".")};
}

// 300 blocks in a realistic mix: headings, paragraphs, lists, checklists, code, quotes,
// dividers and galleries of images in memory.
std::vector<NuvloBlock> makePost() {
    std::vector<NuvloBlock> blocks;
    auto image = std::make_shared<RGBAImage>();
    image->width = 320;
    image->height = 200;
    image->bytes.assign(static_cast<std::size_t>(320) * 200 * 4, 180);
    for (int n = 0; blocks.size() < 300; ++n) {
        blocks.push_back(NuvloBlock::HeadlineBlock::withText(id(), BlockType::h2, 0, "Part " + std::to_string(n)));
        blocks.push_back(NuvloBlock::TextBlock{.id = id(), .elements = sentence(n)});
        blocks.push_back(NuvloBlock::ListBlock{.id = id(), .elements = sentence(n + 1)});
        blocks.push_back(NuvloBlock::ListBlock{.id = id(), .type = BlockType::numberedList, .elements = sentence(n + 2)});
        blocks.push_back(NuvloBlock::ListBlock{.id = id(), .type = BlockType::numberedList, .elements = sentence(n + 3)});
        blocks.push_back(NuvloBlock::ChecklistBlock{.id = id(), .elements = sentence(n + 4)});
        blocks.push_back(NuvloBlock::TextBlock{.id = id(), .elements = sentence(n + 5)});
        if (n % 2 == 0) {
            blocks.push_back(NuvloBlock::CodeBlock{
                .id = id(),
                .elements = {text("int step(int x) {\n    // one step of " + std::to_string(n) +
                                  "\n    return x * 2 + 1;\n}")},
                .userDefinedValue = {"cpp"}});
        } else {
            blocks.push_back(NuvloBlock::NestableBlock{.id = id(), .type = BlockType::quote,
                                                       .blocks = {NuvloBlock::TextBlock{.id = id(), .elements = sentence(n)}}});
        }
        blocks.push_back(NuvloBlock::DividerBlock{.id = id()});
        if (n % 3 == 0) {
            std::vector<NuvloElement::ImageElement> images;
            for (int i = 0; i < 3; ++i) {
                images.push_back({.id = id(), .value = NuvloElement::LocalImageData{.image = image, .naturalWidth = 320, .naturalHeight = 200}});
            }
            blocks.push_back(NuvloBlock::GalleryBlock{.id = id(), .elements = std::move(images)});
        }
    }
    blocks.resize(300, blocks.front());
    return blocks;
}

// The main thread's processor time: on a machine that other work keeps busy, wall time also
// counts the waits for a core, which this does not.
double threadCPUMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void paint(QScrollArea& area, QImage& target) {
    QPainter painter(&target);
    area.render(&painter);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 25;
    const auto post = makePost();
    QImage target(840, 900, QImage::Format_ARGB32_Premultiplied);

    std::vector<double> first, again, firstCPU, againCPU;
    for (int run = -1; run < runs; ++run) {  // run -1 warms fonts and the language rules up
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The post is 800 px wide: the scroll bar sits beside it, so the width never changes.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.resize(800 + area.verticalScrollBar()->sizeHint().width(), 900);
        area.show();
        QApplication::processEvents();

        const double startCPU = threadCPUMilliseconds();
        const auto start = Clock::now();
        auto* renderer = new BlocksRenderer(post, 16);
        area.setWidget(renderer);
        QApplication::processEvents();
        paint(area, target);
        const auto painted = Clock::now();
        const double paintedCPU = threadCPUMilliseconds();
        paint(area, target);
        const auto repainted = Clock::now();
        const double repaintedCPU = threadCPUMilliseconds();
        if (run < 0) {
            std::printf("%zu blocks, %d px of post at 800 px width\n", renderer->blocks().size(), renderer->height());
            continue;
        }
        first.push_back(milliseconds(painted - start));
        again.push_back(milliseconds(repainted - painted));
        firstCPU.push_back(paintedCPU - startCPU);
        againCPU.push_back(repaintedCPU - paintedCPU);
    }
    const double firstMs = median(first), againMs = median(again);
    const double firstCPUMs = median(firstCPU), againCPUMs = median(againCPU);
    std::printf("300-block post at 800 px, medians of %d runs:\n", runs);
    std::printf("  wall time:      first layout and paint %7.2f ms, repaint %6.2f ms\n", firstMs, againMs);
    std::printf("  processor time: first layout and paint %7.2f ms, repaint %6.2f ms\n", firstCPUMs, againCPUMs);
    std::printf("ratio first layout and paint / 50 ms target (wall): %.2f\n", firstMs / 50.0);
    std::printf("ratio repaint / 8 ms target (wall): %.2f\n", againMs / 8.0);
    std::printf("ratio first layout and paint / 50 ms target (processor): %.2f\n", firstCPUMs / 50.0);
    std::printf("ratio repaint / 8 ms target (processor): %.2f\n", againCPUMs / 8.0);
    return 0;
}
