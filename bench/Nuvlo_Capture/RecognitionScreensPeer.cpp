// The peer of the recognition screens benchmark (RecognitionScreensBenchmark.cpp): one Tesseract
// engine told the screens' languages, in its full page-layout mode (PSM 3, the command-line
// default), warm, in a process of its own with the capture program's process settings (its heap
// settings, and one thread per engine: the driver starts it with OMP_THREAD_LIMIT=1, which is what
// the program's engines hold themselves to). A program of its own, so that the benchmark's side
// of our recogniser maps Tesseract only as the program does, when its module loads.
//
//   bench_RecognitionScreensPeer --work=DIR --languages=pol --screens=3,17 [--repetitions=N]
//
// Reads DIR/<index>.png, writes what it read to DIR/peer/<index>.txt and prints one line a screen
// (support/ReadingMeasure.h).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <tesseract/baseapi.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Nuvlo_Capture/Program/ProcessSettings.h"
#include "support/ReadingMeasure.h"

int main(int argc, char** argv) {
    nuvlo::capture::applyProcessSettings();
    QString work, languages;
    QStringList screens;
    int repetitions = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--work=")) work = arg.mid(7);
        if (arg.startsWith("--languages=")) languages = arg.mid(12);
        if (arg.startsWith("--screens=")) screens = arg.mid(10).split(',', Qt::SkipEmptyParts);
        if (arg.startsWith("--repetitions=")) repetitions = std::max(1, arg.mid(14).toInt());
    }
    if (work.isEmpty() || languages.isEmpty() || screens.isEmpty()) {
        std::fprintf(stderr, "usage: %s --work=DIR --languages=CODES --screens=I,J [--repetitions=N]\n", argv[0]);
        return 2;
    }
    QDir().mkpath(work + "/peer");
    tesseract::TessBaseAPI engine;
    engine.SetVariable("debug_file", "/dev/null");
    if (engine.Init(nullptr, languages.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        std::fprintf(stderr, "the peer has no language data for %s\n", qPrintable(languages));
        return 1;
    }
    engine.SetPageSegMode(tesseract::PSM_AUTO);
    for (const QString& screen : screens) {
        const QImage image = QImage(work + '/' + screen + ".png").convertToFormat(QImage::Format_Grayscale8);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read screen %s\n", qPrintable(screen));
            return 1;
        }
        std::string text;
        nuvlo::bench::measureScreen(screen.toInt(), repetitions, [&] {
            engine.SetImage(image.constBits(), image.width(), image.height(), 1, static_cast<int>(image.bytesPerLine()));
            std::unique_ptr<char[]> read(engine.GetUTF8Text());
            text = read ? read.get() : "";
        });
        QFile out(work + "/peer/" + screen + ".txt");
        if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
