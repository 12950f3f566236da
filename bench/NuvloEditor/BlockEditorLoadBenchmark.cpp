// Blocks loaded into a shown block editor (offscreen, 800 x 900 px) with setBlocks, against a
// plain QTextEdit of the same size doing equal work: the same runs (the post document's
// attributed text of the same blocks) written into its document in the same fonts, then both
// laid out to the end and painted once. 3,000, 10,000 and 30,000 blocks of headings and
// paragraphs with bold runs and inline code; the two views take turns, so both meet the same
// load of the machine; medians of the runs. Linear means the time per block stays the same as
// the post grows. The last line is the editor's time over the plain view's at 10,000 blocks
// (target: at most 1.2).
//
//   QT_QPA_PLATFORM=offscreen bench_BlockEditorLoadBenchmark [runs=3]

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "NuvloCore/Document/BlockConversions.h"
#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/NuvloEditor.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::editor;
using BlockType = NuvloBlock::BlockType;
using ElementType = NuvloElement::ElementType;
using Clock = std::chrono::steady_clock;

int counter = 0;
std::string id() { return "L-" + std::to_string(++counter); }
NuvloElement text(std::string content, ElementType type = ElementType::text) {
    return NuvloElement::TextElement{id(), std::move(content), type};
}

std::vector<NuvloBlock> makePost(int count) {
    std::vector<NuvloBlock> blocks;
    const BlockType headings[] = {BlockType::h1, BlockType::h2, BlockType::h3};
    for (int n = 0; static_cast<int>(blocks.size()) < count; ++n) {
        if (n % 4 == 0) {
            blocks.push_back(NuvloBlock::HeadlineBlock::withText(id(), headings[n % 3], 0, "Section " + std::to_string(n)));
            continue;
        }
        blocks.push_back(NuvloBlock::TextBlock{
            .id = id(),
            .elements = {text("Paragraph " + std::to_string(n) + ": the queue uploads images in parallel and "),
                         NuvloElement::NestableElement{.id = id(), .type = ElementType::bold, .elements = {text("retries")}},
                         text(" through "), text("uploadQueue.retry()", ElementType::inlineCode),
                         text(" as the last review asked.")}});
    }
    return blocks;
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Laid out to the end and painted once, after whatever the change queued.
void finish(QTextEdit& view) {
    QApplication::processEvents();
    view.document()->documentLayout()->documentSize();
    view.viewport()->repaint();
}

double loadEditor(NuvloEditorStore& store, NuvloEditor& editor, const std::vector<NuvloBlock>& blocks) {
    store.setBlocks({});
    finish(*editor.textView());
    const auto start = Clock::now();
    store.setBlocks(blocks);
    finish(*editor.textView());
    return milliseconds(Clock::now() - start);
}

// The plain view's equal work: the attributed text made from the blocks and written run by run
// in one edit, each run in its font.
double loadPlain(QTextEdit& plain, const std::vector<NuvloBlock>& blocks) {
    plain.document()->clear();
    finish(plain);
    const auto start = Clock::now();
    const AttributedText text = attributedTextFromBlocks(blocks, NuvloEditorStore::kBlocksFontSize);
    QTextCursor cursor(plain.document());
    cursor.beginEditBlock();
    for (const auto& run : text.runs()) {
        QTextCharFormat format;
        if (run.attributes.font)
            format.setFont(makeParagraphFont({run.attributes.font->pointSize,
                                              run.attributes.font->bold ? QFont::Bold : QFont::Normal}),
                           QTextCharFormat::FontPropertiesSpecifiedOnly);
        const QStringList lines = QString::fromStdString(run.text).split(QLatin1Char('\n'));
        for (qsizetype index = 0; index < lines.size(); ++index) {
            if (index > 0) cursor.insertBlock(QTextBlockFormat(), format);
            if (!lines[index].isEmpty()) cursor.insertText(lines[index], format);
        }
    }
    cursor.endEditBlock();
    plain.document()->clearUndoRedoStacks();
    finish(plain);
    return milliseconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    NuvloEditorStore store(std::make_unique<SharedTextContentStorage>(std::vector<NuvloBlock>{}, 16));
    NuvloEditor editor(store);
    editor.fillsHeight(true);
    editor.resize(800, 900);
    editor.show();

    QTextDocument plainDocument;
    plainDocument.setDocumentMargin(0);
    plainDocument.setDefaultFont(store.document()->defaultFont());
    QTextEdit plain;
    plain.setFrameShape(QFrame::NoFrame);
    plain.setDocument(&plainDocument);
    plain.resize(800, 900);
    plain.show();
    QApplication::processEvents();

    // Warms the fonts up.
    loadEditor(store, editor, makePost(200));
    loadPlain(plain, makePost(200));

    std::printf("blocks loaded into a shown view, 800 x 900 px, median of %d\n", runs);
    double ratioAt10k = 0, perBlockAt3k = 0, perBlockAt30k = 0;
    for (const int count : {3000, 10000, 30000}) {
        const auto blocks = makePost(count);
        std::vector<double> editorTimes, plainTimes;
        for (int run = 0; run < runs; ++run) {
            editorTimes.push_back(loadEditor(store, editor, blocks));
            plainTimes.push_back(loadPlain(plain, blocks));
        }
        const double editorTime = median(editorTimes), plainTime = median(plainTimes);
        std::printf("  %6d blocks: block editor %8.1f ms (%.3f ms per block), plain QTextEdit %8.1f ms, ratio %.2f\n",
                    count, editorTime, editorTime / count, plainTime, editorTime / plainTime);
        if (count == 3000) perBlockAt3k = editorTime / count;
        if (count == 30000) perBlockAt30k = editorTime / count;
        if (count == 10000) ratioAt10k = editorTime / plainTime;
    }
    std::printf("ratio block editor time per block at 30,000 / at 3,000 blocks (linear: about 1): %.2f\n",
                perBlockAt30k / perBlockAt3k);
    std::printf("ratio block editor / plain QTextEdit at 10,000 blocks (target 1.2): %.2f\n", ratioAt10k);
    return 0;
}
