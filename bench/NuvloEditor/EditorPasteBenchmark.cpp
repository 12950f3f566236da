// Pastes into a shown block editor (offscreen, 800 px wide), through the clipboard and the
// view's own paste, each timed in the main thread's processor time from the paste to the
// repainted view with whatever the paste queued done: one long unbroken line of 64 KiB, 128 KiB
// and 4 MiB, 100 MiB of text in lines, and text of the editor's cap in lines of 80 characters;
// each into a fit-content editor and into one that fills its height. The last line is the
// slowest paste over the 100 ms target.
//
//   QT_QPA_PLATFORM=offscreen bench_EditorPasteBenchmark

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "NuvloEditor/BlockEditor/NuvloEditor.h"

namespace {

using namespace nuvlo::editor;

double threadCPUMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QString unbrokenLine(qsizetype characters) {
    QString line;
    line.reserve(characters);
    const QString word = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    while (line.size() < characters) line += word;
    line.truncate(characters);
    return line;
}

QString lines(qsizetype characters, qsizetype lineLength) {
    QString text = unbrokenLine(characters);
    for (qsizetype at = lineLength; at < text.size(); at += lineLength + 1) text[at] = QLatin1Char('\n');
    return text;
}

struct Case {
    const char* name;
    QString text;
};

// The paste's main-thread time: the paste, what it queued, the layout to the end, one paint.
double paste(const QString& text, bool fitContent) {
    NuvloEditorStore store(std::make_unique<SharedTextContentStorage>(std::vector<nuvlo::core::NuvloBlock>{}, 16));
    NuvloEditor editor(store);
    editor.fillsHeight(!fitContent);
    editor.resize(800, fitContent ? 30 : 900);
    editor.show();
    QApplication::processEvents();
    auto* data = new QMimeData();
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    editor.textView()->setFocus();

    const double start = threadCPUMilliseconds();
    editor.textView()->paste();
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    store.document()->documentLayout()->documentSize();
    editor.textView()->viewport()->repaint();
    return threadCPUMilliseconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::vector<Case> cases{
        {"one line of 64 KiB", unbrokenLine(64 * 1024)},
        {"one line of 128 KiB", unbrokenLine(128 * 1024)},
        {"one line of 4 MiB", unbrokenLine(4 * 1024 * 1024)},
        {"the cap in lines of 80", lines(TTextView::kMaxPastedCharacters, 80)},
        {"100 MiB in lines of 80", lines(100LL * 1024 * 1024 / 2, 80)},
    };
    paste(QStringLiteral("warm up"), true);
    std::printf("pastes into a shown block editor, 800 px wide, main-thread processor time\n");
    double slowest = 0;
    for (const auto& test : cases) {
        const double fit = paste(test.text, true);
        const double fill = paste(test.text, false);
        std::printf("  %-26s fit-content %8.1f ms, filling its height %8.1f ms\n", test.name, fit, fill);
        slowest = std::max({slowest, fit, fill});
    }
    std::printf("ratio slowest paste / 100 ms target: %.2f\n", slowest / 100.0);
    return 0;
}
