// The block editor with a 300-block post, offscreen, 800 x 900 px: the load (the text written
// from the blocks, the store and the editor made, laid out and painted once), then 100
// keystrokes typed at the end of the post and 100 in its middle, each timed from the key press
// to the repainted view. The same keystrokes go to a plain QTextEdit holding the same text in
// the same fonts, its inline-code chips drawn as the editor draws them; the two views take
// turns key by key, so both meet the same load of the machine. Medians and 95th percentiles;
// the last lines are each time over its target (50 ms for the load, 8 ms for a keystroke at
// p95) and the editor's keystroke p95 over the plain view's (target: within 1.5), in wall time
// and, last, in the main thread's processor time, which a busy shared machine disturbs least.
//
//   QT_QPA_PLATFORM=offscreen bench_BlockEditorBenchmark [loads=10]

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextObjectInterface>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
std::string id() { return "B-" + std::to_string(++counter); }
NuvloElement text(std::string content, ElementType type = ElementType::text) {
    return NuvloElement::TextElement{id(), std::move(content), type};
}

std::vector<NuvloElement> sentence(int n) {
    return {text("Section " + std::to_string(n) + ": the capture queue now uploads images in parallel and "),
            NuvloElement::NestableElement{.id = id(), .type = ElementType::bold, .elements = {text("retries failed uploads")}},
            text(" through "), text("uploadQueue.retry()", ElementType::inlineCode),
            text(" automatically, as discussed in the design notes of the last review.")};
}

// 300 blocks: headings of every level, paragraphs with bold runs and inline code, list items,
// checkboxes and dividers.
std::vector<NuvloBlock> makePost() {
    std::vector<NuvloBlock> blocks;
    const BlockType headings[] = {BlockType::h1, BlockType::h2, BlockType::h3, BlockType::h4, BlockType::h5, BlockType::h6};
    for (int n = 0; blocks.size() < 300; ++n) {
        blocks.push_back(NuvloBlock::HeadlineBlock::withText(id(), headings[n % 6], 0, "Part " + std::to_string(n)));
        blocks.push_back(NuvloBlock::TextBlock{.id = id(), .elements = sentence(n)});
        blocks.push_back(NuvloBlock::ListBlock{.id = id(), .elements = sentence(n + 1)});
        blocks.push_back(NuvloBlock::ChecklistBlock{.id = id(), .elements = {text("Check the retry count")}});
        blocks.push_back(NuvloBlock::TextBlock{.id = id(), .elements = sentence(n + 2)});
        blocks.push_back(NuvloBlock::DividerBlock{.id = id()});
    }
    blocks.erase(blocks.begin() + 300, blocks.end());
    return blocks;
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[index];
}

// Processor time of this thread: the machine is shared, and wall time also counts the waits
// for a core.
double threadCPUMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The plain view's chips: the same rounded box with the code in it that the editor draws, so
// both views do equal work for them.
class PlainChips : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override {
        return {66, QFontMetricsF(QApplication::font()).height() + 2};
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        const QString code = QString::fromUtf8(format.property(kAttachmentContentsProperty).toByteArray());
        painter->save();
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath chip;
        chip.addRoundedRect(rect, 3, 3);
        painter->fillPath(chip, QColor(88, 86, 214));
        painter->setPen(QPen(QColor(255, 59, 48), 1));
        painter->drawPath(chip);
        const QFontMetricsF metrics(QApplication::font());
        const qreal width = metrics.horizontalAdvance(code);
        painter->setFont(QApplication::font());
        painter->setPen(Qt::black);
        painter->drawText(QRectF(rect.left() + (rect.width() - width) / 2, rect.top() + 1, width, metrics.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, code);
        painter->restore();
    }
};

struct Times {
    std::vector<double> wall, cpu;
};

// One key typed into `view`, then whatever the change queued, then the view repainted.
void keystroke(QTextEdit& view, QChar character, Times& times) {
    const double startCPU = threadCPUMilliseconds();
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &release);
    QApplication::processEvents();
    view.viewport()->repaint();
    times.wall.push_back(milliseconds(Clock::now() - start));
    times.cpu.push_back(threadCPUMilliseconds() - startCPU);
}

void placeCaret(QTextEdit& view, bool middle) {
    QTextCursor cursor = view.textCursor();
    if (middle) cursor.setPosition(view.document()->findBlockByNumber(view.document()->blockCount() / 2).position() + 10);
    else cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    view.ensureCursorVisible();
    QApplication::processEvents();
}

// 100 keystrokes at the end of the text, then 100 in its middle, taking turns between the two
// views so both meet the same load of the machine.
void typeInto(QTextEdit& editor, Times& editorTimes, QTextEdit& plain, Times& plainTimes) {
    for (bool middle : {false, true}) {
        placeCaret(editor, middle);
        placeCaret(plain, middle);
        for (int key = 0; key < 100; ++key) {
            keystroke(editor, QChar(u'a' + key % 26), editorTimes);
            keystroke(plain, QChar(u'a' + key % 26), plainTimes);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int loads = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
    const auto post = makePost();

    std::vector<double> loadTimes;
    std::unique_ptr<NuvloEditorStore> store;
    std::unique_ptr<NuvloEditor> editor;
    for (int run = -1; run < loads; ++run) {  // run -1 warms the fonts up
        editor.reset();
        store.reset();
        const auto start = Clock::now();
        store = std::make_unique<NuvloEditorStore>(std::make_unique<SharedTextContentStorage>(post, 16));
        editor = std::make_unique<NuvloEditor>(*store);
        editor->fillsHeight(true);
        editor->resize(800, 900);
        editor->show();
        QApplication::processEvents();
        editor->textView()->viewport()->repaint();
        if (run >= 0) loadTimes.push_back(milliseconds(Clock::now() - start));
    }

    // The plain view: the same characters and fonts, chips drawn by a handler of its own, no
    // fragments.
    std::unique_ptr<QTextDocument> plainDocument(store->document()->clone());
    PlainChips plainChips;
    plainDocument->documentLayout()->registerHandler(kInlineCodeObject, &plainChips);
    QTextEdit plain;
    plain.setFrameShape(QFrame::NoFrame);
    plain.setDocument(plainDocument.get());
    plain.resize(800, 900);
    plain.show();
    QApplication::processEvents();
    Times editorTimes, plainTimes;
    typeInto(*editor->textView(), editorTimes, plain, plainTimes);

    const double load = percentile(loadTimes, 0.5);
    const double editorMedian = percentile(editorTimes.wall, 0.5), editorP95 = percentile(editorTimes.wall, 0.95);
    const double plainMedian = percentile(plainTimes.wall, 0.5), plainP95 = percentile(plainTimes.wall, 0.95);
    const double editorCPUP95 = percentile(editorTimes.cpu, 0.95), plainCPUP95 = percentile(plainTimes.cpu, 0.95);
    std::printf("300-block post in the block editor at 800 x 900 px\n");
    std::printf("  load (text, store, editor, first layout and paint), median of %d: %.2f ms\n", loads, load);
    std::printf("  keystroke to repaint, 200 keys:  editor median %.2f ms, p95 %.2f ms\n", editorMedian, editorP95);
    std::printf("                                   plain QTextEdit median %.2f ms, p95 %.2f ms\n", plainMedian, plainP95);
    std::printf("  keystroke processor time p95:    editor %.2f ms, plain QTextEdit %.2f ms\n", editorCPUP95, plainCPUP95);
    std::printf("ratio load / 50 ms target: %.2f\n", load / 50.0);
    std::printf("ratio editor keystroke p95 / 8 ms target: %.2f\n", editorP95 / 8.0);
    std::printf("ratio editor keystroke p95 / plain QTextEdit p95 (target 1.5): %.2f\n", editorP95 / plainP95);
    std::printf("ratio editor keystroke p95 / plain QTextEdit p95, processor time (target 1.5): %.2f\n",
                editorCPUP95 / plainCPUP95);
    return 0;
}

#include "BlockEditorBenchmark.moc"
