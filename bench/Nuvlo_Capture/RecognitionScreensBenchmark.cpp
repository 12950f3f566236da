// Reading generated screens (support/GeneratedScreens.h): 21 languages in every script users
// write, text from Debian's catalogues and dictionaries drawn by a seed, four kinds of face, 11 to
// 16 px at scale 1 and again at 1.5 and 2, light and dark, documents, chats, code editors and
// tables, dense and sparse, and selections mixing scripts line by line. Run it through
// bench/Nuvlo_Capture/recognition-screens-benchmark.sh, which installs what it needs.
//
// Our side is the capture program's recogniser as the program has it: the process settings of
// its main (its heap settings), the recognition module loaded from the build as the program loads
// it, a recogniser made the way the capture queue makes it (told nothing but where to report
// missing data), each reading awaited as the queue awaits it, every screen in one long-lived
// process (engines kept across captures, as in the program). The peer reads every screen with one
// warm Tesseract engine told the screen's languages, PSM 3, in a process of its own with the same
// settings (RecognitionScreensPeer.cpp).
//
// Printed: one row a screen (character error rates, wall and CPU time of a warm reading, each
// side's and their ratio, our peak resident and anonymous memory while reading it), then each
// figure over the set on a line of its own: the worst error gap, the CPU and wall ratios, the
// first capture after start against a warm one, the largest peak, the growth over 50 captures of
// one screen, and whether the missing-data notice names the right package for every language
// where the data is not installed (read with an empty data folder but for English and the script
// detection). Scoring: support/ReadingScore.h.
//
//   bench_RecognitionScreensBenchmark [--seed=N] [--full] [--languages=pl,ko,...] [--repetitions=N]
//                                     [--captures=N] [--work=DIR] [--no-first] [--no-growth] [--no-missing]
//                                     [--memory-cap-mib=4096: our side stops itself past it; 0: no cap]
//   bench_RecognitionScreensBenchmark --render --languages=de --layout=document [--sparse] [--seed=N] --out=FILE.png
//
// Targets: character errors at most the peer's + 1 point on every screen; over the set, CPU at
// most 1.5x and wall at most 0.5x the peer's; first capture at most 1.5x a warm one; at most
// 300 MiB resident for any screen; no growth over 50 captures.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTextStream>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Nuvlo_Capture/Program/ProcessSettings.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/Recognition/TextRecognizerModule.h"
#include "support/GeneratedScreens.h"
#include "support/ReadingMeasure.h"
#include "support/ReadingScore.h"

namespace {

using namespace nuvlo::bench;
using nuvlo::capture::TextRecognizer;
using nuvlo::capture::TextRecognizerModule;

struct Arguments {
    QString side;  // empty: the driver
    QString work;
    std::uint64_t seed = 1;
    bool full = false;
    QStringList languages;
    int repetitions = 1;
    int captures = 50;
    QStringList screens;
    QString dataPath;
    bool first = true, growth = true, missing = true;
    bool render = false;
    QString layout = "document", out;
    bool sparse = false;
    bool help = false;
    // The desktop locale our side reads on (its languages are the user's own); empty: this
    // environment's.
    QString desktop;
    // Our side stops itself past this much anonymous memory (the machine is shared).
    long memoryCapMiB = 4096;
};

constexpr const char* kUsage =
    "bench_RecognitionScreensBenchmark [--seed=N] [--full] [--languages=pl,ko,...] [--repetitions=N]\n"
    "                                  [--captures=N] [--work=DIR] [--no-first] [--no-growth] [--no-missing]\n"
    "                                  [--memory-cap-mib=4096: our side stops itself past it; 0: no cap]\n"
    "                                  [--desktop=de_DE.UTF-8]\n"
    "bench_RecognitionScreensBenchmark --render --languages=de --layout=document [--sparse] [--seed=N] --out=FILE.png\n"
    "  --seed=N          draws other screens (1 by default)\n"
    "  --full            every layout for every language, each again at 1.5 and 2, every mix of scripts\n"
    "  --languages=LIST  only the screens of these catalogue codes, and the mixed selections holding any\n"
    "                    (the same screens a run of every language draws for them)\n"
    "  --no-first, --no-growth, --no-missing  skip the first-capture, 50-capture and missing-data parts\n"
    "  --desktop=LOCALE  our side reads on a desktop set to LOCALE (LANG; LANGUAGE, LC_ALL and LC_MESSAGES\n"
    "                    cleared), whose language is the user's own (by default this environment's)\n";

// An option the benchmark does not know ends it before any screen is drawn: a misspelt option
// would otherwise start a run of several minutes that measures something else.
Arguments parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = arg.section('=', 1);
        const QString name = arg.section('=', 0, 0);
        if (name == "--help" || name == "-h") a.help = true;
        else if (name == "--side") a.side = value;
        else if (name == "--work") a.work = value;
        else if (name == "--seed") a.seed = value.toULongLong();
        else if (arg == "--full") a.full = true;
        else if (name == "--languages") a.languages = value.split(',', Qt::SkipEmptyParts);
        else if (name == "--repetitions") a.repetitions = std::max(1, value.toInt());
        else if (name == "--captures") a.captures = std::max(2, value.toInt());
        else if (name == "--screens") a.screens = value.split(',', Qt::SkipEmptyParts);
        else if (name == "--data") a.dataPath = value;
        else if (arg == "--no-first") a.first = false;
        else if (arg == "--no-growth") a.growth = false;
        else if (arg == "--no-missing") a.missing = false;
        else if (arg == "--render") a.render = true;
        else if (name == "--layout") a.layout = value;
        else if (arg == "--sparse") a.sparse = true;
        else if (name == "--out") a.out = value;
        else if (name == "--memory-cap-mib") a.memoryCapMiB = value.toLong();
        else if (name == "--desktop") a.desktop = value;
        else throw std::invalid_argument("unknown option " + arg.toStdString() + "\n" + kUsage);
    }
    return a;
}

// The module as the program finds it in the build tree.
std::shared_ptr<TextRecognizerModule> loadModule() { return TextRecognizerModule::load(QStringLiteral(NUVLO_MODULE_BUILD_DIR)); }

QImage screenImage(const QString& work, const QString& index) {
    // The capture hands the queue the frozen screen as 32-bit pixels.
    return QImage(work + '/' + index + ".png").convertToFormat(QImage::Format_RGB32);
}

bool writeText(const QString& path, const std::string& text) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text.data(), static_cast<qint64>(text.size())) >= 0;
}

// --- our side, in a child process -------------------------------------------------------------

// One capture's reading as the capture queue has it: its heaps' ends kept while it reads, and
// once it is over the free space inside the heaps given back (the queue does both as its
// captures start and end).
std::string capturedAsTheQueueDoes(TextRecognizer& recognizer, const QImage& image) {
    nuvlo::capture::keepHeapEndsForCaptures(true);
    std::string text = QCoro::waitFor(recognizer.recognize(image));
    nuvlo::capture::keepHeapEndsForCaptures(false);
    nuvlo::capture::giveFreeHeapBack();
    return text;
}

int runOurs(const Arguments& a) {
    QDir().mkpath(a.work + "/ours");
    anonymousCapKiB() = a.memoryCapMiB * 1024;
    const auto module = loadModule();
    nuvlo::capture::TesseractRecognizer::Options options;
    options.missingLanguage = [](const std::string&, const std::string&) {};
    const std::shared_ptr<TextRecognizer> recognizer = module->makeRecognizer(options);
    for (const QString& index : a.screens) {
        const QImage image = screenImage(a.work, index);
        std::string text;
        measureScreen(index.toInt(), a.repetitions, [&] { text = capturedAsTheQueueDoes(*recognizer, image); });
        if (!writeText(a.work + "/ours/" + index + ".txt", text)) {
            std::fprintf(stderr, "cannot write our reading of screen %s\n", qPrintable(index));
            return 1;
        }
    }
    return 0;
}

// The first capture of a process that just started, against its warm ones, as the program's
// first capture goes: the module is loaded after sign-in; the overlay opens, the recogniser is
// made and makes its engines while the user selects; the reading is timed from Enter. The
// selection is taken to last a second from the overlay's opening (a drag across a window's text
// takes longer). Printed too, so nothing is hidden: the same without the head start, a recogniser
// made and reading at once, with the module's load added (as a process that reads before any
// overlay was open, or before the sign-in's preparation was done). That one is measured last, on
// a recogniser of its own, the module being loaded for good once loaded.
int runFirst(const Arguments& a) {
    const QImage image = screenImage(a.work, a.screens.value(0));
    std::shared_ptr<TextRecognizerModule> module;
    const Timed moduleLoad = timed([&] { module = loadModule(); });
    const auto makeRecognizer = [&] {
        nuvlo::capture::TesseractRecognizer::Options options;
        options.missingLanguage = [](const std::string&, const std::string&) {};
        return module->makeRecognizer(options);
    };
    const auto selection = std::chrono::milliseconds(1000);
    const auto opened = std::chrono::steady_clock::now();
    std::shared_ptr<TextRecognizer> recognizer;
    const Timed making = timed([&] {
        recognizer = makeRecognizer();
        recognizer->prepareEngines();
    });
    std::this_thread::sleep_until(opened + selection);
    const Timed first = timed([&] { capturedAsTheQueueDoes(*recognizer, image); });
    std::vector<double> walls, cpus;
    for (int r = 0; r < std::max(2, a.repetitions); ++r) {
        const Timed warm = timed([&] { capturedAsTheQueueDoes(*recognizer, image); });
        walls.push_back(warm.wallMs);
        cpus.push_back(warm.cpuMs);
    }
    recognizer->releaseEngines();
    std::shared_ptr<TextRecognizer> cold;
    const Timed unprepared = timed([&] {
        cold = makeRecognizer();
        capturedAsTheQueueDoes(*cold, image);
    });
    std::printf("first %s %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", qPrintable(a.screens.value(0)), first.wallMs, first.cpuMs, median(walls),
                median(cpus), moduleLoad.wallMs + unprepared.wallMs, moduleLoad.cpuMs + unprepared.cpuMs, making.wallMs);
    return 0;
}

// The same screen captured again and again, as the queue reads it: resident and anonymous memory
// after each.
int runGrowth(const Arguments& a) {
    anonymousCapKiB() = a.memoryCapMiB * 1024;
    const AnonymousPeak cap;
    const QImage image = screenImage(a.work, a.screens.value(0));
    const auto module = loadModule();
    nuvlo::capture::TesseractRecognizer::Options options;
    options.missingLanguage = [](const std::string&, const std::string&) {};
    const std::shared_ptr<TextRecognizer> recognizer = module->makeRecognizer(options);
    for (int capture = 1; capture <= a.captures; ++capture) {
        capturedAsTheQueueDoes(*recognizer, image);
        std::printf("growth %d %ld %ld\n", capture, statusKiB("VmRSS").value_or(0), statusKiB("RssAnon").value_or(0));
        std::fflush(stdout);
    }
    return 0;
}

// Every screen read once with only English and the script detection installed: the notices the
// recogniser gives, as the queue would pass them on.
int runMissing(const Arguments& a) {
    const auto module = loadModule();
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> notices;
    nuvlo::capture::TesseractRecognizer::Options options;
    options.dataPath = a.dataPath.toStdString();
    options.missingLanguage = [&](const std::string& language, const std::string& package) {
        std::lock_guard lock(mutex);
        notices.emplace_back(language, package);
    };
    const std::shared_ptr<TextRecognizer> recognizer = module->makeRecognizer(options);
    for (const QString& index : a.screens) {
        QCoro::waitFor(recognizer->recognize(screenImage(a.work, index)));
        std::lock_guard lock(mutex);
        // The language's name last: it may have spaces ("Chinese (Simplified)").
        for (const auto& [language, package] : notices) std::printf("notice %s %s %s\n", qPrintable(index), package.c_str(), language.c_str());
        notices.clear();
        std::printf("read %s\n", qPrintable(index));
        std::fflush(stdout);
    }
    return 0;
}

// --- the driver ---------------------------------------------------------------------------------

struct SideFigures {
    double firstWall = 0, firstCpu = 0, wall = 0, cpu = 0;
    long peakKiB = 0, anonKiB = 0;
    bool read = false;
};

struct Child {
    QString program;
    QStringList arguments;
    bool singleThreadEngines = false;
    // The desktop locale the child runs on; empty: this environment's.
    QString desktop;
};

// Runs a side; its lines of figures, or nothing when it failed (told on stderr).
QStringList run(const Child& child) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (child.singleThreadEngines) environment.insert("OMP_THREAD_LIMIT", "1");
    if (!child.desktop.isEmpty()) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(name);
        environment.insert("LANG", child.desktop);
    }
    process.setProcessEnvironment(environment);
    process.start(child.program, child.arguments);
    process.waitForFinished(-1);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed (%d)\n", qPrintable(child.program), qPrintable(child.arguments.join(' ')), process.exitCode());
    }
    return lines;
}

void readFigures(const QStringList& lines, std::map<int, SideFigures>& figures) {
    for (const QString& line : lines) {
        const QStringList f = line.split(' ');
        if (f.size() != 8 || f[0] != "screen") continue;
        SideFigures& s = figures[f[1].toInt()];
        s = {f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toLong(), f[7].toLong(), true};
    }
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A folder of language data with English and the script detection alone, linked from the
// installed ones.
QString englishOnlyData(const QString& work) {
    const QString folder = work + "/english-only-data";
    QDir().mkpath(folder);
    for (const char* installed : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata"}) {
        if (!QFile::exists(QString(installed) + "/eng.traineddata")) continue;
        for (const char* file : {"eng.traineddata", "osd.traineddata", "configs", "tessconfigs"}) {
            QFile::link(QString(installed) + '/' + file, folder + '/' + file);
        }
        break;
    }
    return folder;
}

std::map<QString, ScreenText> loadTexts(const QStringList& codes) {
    std::map<QString, ScreenText> texts;
    for (const QString& code : codes) {
        if (texts.contains(code)) continue;
        const ScreenLanguage* language = findScreenLanguage(code);
        if (!language) {
            std::fprintf(stderr, "no such language: %s\n", qPrintable(code));
            continue;
        }
        ScreenText text = loadScreenText(*language);
        for (const QString& problem : text.problems) std::fprintf(stderr, "%s: skipped %s\n", qPrintable(code), qPrintable(problem));
        std::fprintf(stderr, "%-6s %6lld sentences %6lld labels %7lld words%s\n", qPrintable(code), static_cast<long long>(text.sentences.size()),
                     static_cast<long long>(text.labels.size()), static_cast<long long>(text.words.size()),
                     text.usable() ? "" : "  (too little text: install its translations)");
        texts.emplace(code, std::move(text));
    }
    return texts;
}

int renderOne(const Arguments& a) {
    ScreenRequest request;
    request.languages = a.languages.isEmpty() ? QStringList{"en"} : a.languages;
    const std::map<QString, ScreenLayout> layouts{{"document", ScreenLayout::document}, {"chat", ScreenLayout::chat},
                                                  {"code", ScreenLayout::code},         {"table", ScreenLayout::table},
                                                  {"selection", ScreenLayout::selection}};
    request.layout = layouts.contains(a.layout) ? layouts.at(a.layout) : ScreenLayout::document;
    request.dense = !a.sparse;
    request.pixelSize = 16;
    request.seed = a.seed;
    const auto texts = loadTexts(request.languages);
    for (const QString& code : request.languages) {
        if (!texts.contains(code) || !texts.at(code).usable()) return 1;
    }
    const Screen screen = layoutScreen(request, texts);
    if (!renderScreen(screen).save(a.out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(a.out));
        return 1;
    }
    QFile truth(a.out + ".truth");
    if (truth.open(QIODevice::WriteOnly)) truth.write(screen.truth().join('\n').toUtf8());
    std::printf("%s %s\n", qPrintable(a.out), qPrintable(screen.peerLanguages()));
    return 0;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

int drive(const Arguments& a) {
    std::unique_ptr<QTemporaryDir> temporary;
    QString work = a.work;
    if (work.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/nuvlo-recognition-screens.XXXXXX");
        work = temporary->path();
    }
    QDir().mkpath(work);
    std::printf("Recognition of generated screens, seed %llu, %s mode; load %s on %d processors; our side's desktop %s\n",
                static_cast<unsigned long long>(a.seed), a.full ? "full" : "quick", loadAverage().c_str(), QThread::idealThreadCount(),
                a.desktop.isEmpty() ? qPrintable(qEnvironmentVariable("LANG", "C")) : qPrintable(a.desktop));

    ScreenSetOptions options;
    options.seed = a.seed;
    options.full = a.full;
    options.languages = a.languages;
    const std::vector<ScreenRequest> requests = screenSet(options);
    QStringList codes;
    for (const auto& request : requests) codes += request.languages;
    codes.removeDuplicates();
    const auto texts = loadTexts(codes);

    std::vector<Screen> screens;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        bool usable = true;
        for (const QString& code : requests[i].languages) usable = usable && texts.contains(code) && texts.at(code).usable();
        if (!usable) {
            std::fprintf(stderr, "left out for lack of text: %s\n", qPrintable(requests[i].name()));
            continue;
        }
        Screen screen = layoutScreen(requests[i], texts);
        const QString index = QString::number(screens.size());
        if (!renderScreen(screen).save(work + '/' + index + ".png")) {
            std::fprintf(stderr, "cannot write %s/%s.png\n", qPrintable(work), qPrintable(index));
            return 1;
        }
        QFile truth(work + '/' + index + ".truth");
        if (!truth.open(QIODevice::WriteOnly) || truth.write(screen.truth().join('\n').toUtf8()) < 0) return 1;
        screens.push_back(std::move(screen));
    }
    QStringList all;
    for (std::size_t i = 0; i < screens.size(); ++i) all.push_back(QString::number(i));
    const QString self = QCoreApplication::applicationFilePath();
    const QString peerProgram = QCoreApplication::applicationDirPath() + "/bench_RecognitionScreensPeer";
    const QString repetitions = QString("--repetitions=%1").arg(a.repetitions);
    const QString cap = QString("--memory-cap-mib=%1").arg(a.memoryCapMiB);

    std::fprintf(stderr, "%zu screens in %s; reading them on our side\n", screens.size(), qPrintable(work));
    std::map<int, SideFigures> ours, peer;
    // A side that goes over the memory cap ends itself; the screens after it are read by a new one.
    std::set<int> overCap;
    for (QStringList left = all; !left.isEmpty();) {
        const QStringList lines = run({self, {"--side=ours", "--work=" + work, "--screens=" + left.join(','), repetitions, cap}, false, a.desktop});
        readFigures(lines, ours);
        for (const QString& line : lines) {
            if (line.startsWith("over ")) overCap.insert(line.section(' ', 1, 1).toInt());
        }
        const qsizetype before = left.size();
        while (!left.isEmpty() && (ours[left.front().toInt()].read || overCap.contains(left.front().toInt()))) left.pop_front();
        if (!left.isEmpty() && left.size() == before) {
            // Ended on its first screen for another reason: that screen is not tried again.
            std::fprintf(stderr, "our side ended before screen %s\n", qPrintable(left.front()));
            left.pop_front();
        }
    }
    // The peer: one process for each list of languages.
    std::map<QString, QStringList> byLanguages;
    for (std::size_t i = 0; i < screens.size(); ++i) byLanguages[screens[i].peerLanguages()].push_back(QString::number(i));
    for (const auto& [languages, indices] : byLanguages) {
        std::fprintf(stderr, "the peer reads %s\n", qPrintable(languages));
        readFigures(run({peerProgram, {"--work=" + work, "--languages=" + languages, "--screens=" + indices.join(','), repetitions}, true}),
                    peer);
    }

    // The first capture after start: a dense Latin page, a Han or Hangul window, a mixed selection.
    std::vector<std::array<double, 7>> firsts;
    std::vector<std::string> firstNames;
    if (a.first) {
        std::vector<std::size_t> chosen;
        const auto firstWhere = [&](auto predicate) {
            for (std::size_t i = 0; i < screens.size(); ++i) {
                if (predicate(screens[i].request)) return chosen.push_back(i);
            }
        };
        firstWhere([](const ScreenRequest& r) { return r.layout != ScreenLayout::selection && r.dense && r.scale == 1 && findScreenLanguage(r.languages[0])->scripts[0] == QChar::Script_Latin; });
        firstWhere([](const ScreenRequest& r) { return r.scale == 1 && (r.languages[0].startsWith("zh") || r.languages[0] == "ja" || r.languages[0] == "ko"); });
        firstWhere([](const ScreenRequest& r) { return r.layout == ScreenLayout::selection; });
        for (const std::size_t i : chosen) {
            for (const QString& line : run({self, {"--side=first", "--work=" + work, "--screens=" + QString::number(i), "--repetitions=2"}, false, a.desktop})) {
                const QStringList f = line.split(' ');
                if (f.size() == 9 && f[0] == "first") {
                    firsts.push_back({f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toDouble(), f[7].toDouble(),
                                      f[8].toDouble()});
                    firstNames.push_back(screens[i].request.name().toStdString());
                }
            }
        }
    }

    // Growth: the first mixed selection, read `captures` times in one process.
    std::vector<std::array<long, 3>> growth;
    QString growthScreen;
    if (a.growth) {
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (screens[i].request.layout == ScreenLayout::selection || i + 1 == screens.size()) {
                growthScreen = QString::number(i);
                break;
            }
        }
        std::fprintf(stderr, "%d captures of screen %s\n", a.captures, qPrintable(growthScreen));
        for (const QString& line : run({self, {"--side=growth", "--work=" + work, "--screens=" + growthScreen,
                                               QString("--captures=%1").arg(a.captures), cap}, false, a.desktop})) {
            const QStringList f = line.split(' ');
            if (f.size() == 4 && f[0] == "growth") growth.push_back({f[1].toLong(), f[2].toLong(), f[3].toLong()});
        }
    }

    // Missing data: one screen of each language but English, and the selections.
    std::map<int, std::set<std::string>> noticed;
    QStringList missingScreens;
    if (a.missing) {
        std::set<QString> seen;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const ScreenRequest& r = screens[i].request;
            const QString key = r.languages.join('+');
            if (key == "en" || r.scale != 1 || seen.contains(key)) continue;
            seen.insert(key);
            missingScreens.push_back(QString::number(i));
        }
        std::fprintf(stderr, "reading %lld screens with English data alone\n", static_cast<long long>(missingScreens.size()));
        for (const QString& line : run({self, {"--side=missing", "--work=" + work, "--screens=" + missingScreens.join(','),
                                               "--data=" + englishOnlyData(work)}})) {
            const QStringList f = line.split(' ');
            if (f.size() >= 4 && f[0] == "notice") noticed[f[1].toInt()].insert(f[2].toStdString());
            if (f.size() == 2 && f[0] == "read") noticed[f[1].toInt()];
        }
    }

    // The rows.
    std::printf("\n%-52s %7s %7s %7s %8s %8s %6s %8s %8s %6s %7s %7s\n", "screen", "ours%", "peer%", "gap", "wall ms", "peer ms", "ratio",
                "CPU ms", "peer ms", "ratio", "RSS MiB", "anon");
    double worstGap = -1e9, ourCpu = 0, peerCpu = 0, ourWall = 0, peerWall = 0;
    std::string worstName;
    int over = 0, scored = 0;
    long peakKiB = 0;
    std::string peakName;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const int index = static_cast<int>(i);
        const QString name = screens[i].request.name();
        const QStringList truth = screens[i].truth();
        const SideFigures& o = ours[index];
        const SideFigures& p = peer[index];
        if (overCap.contains(index)) {
            std::printf("%-52s our side went over %ld MiB of anonymous memory reading it\n", qPrintable(name), a.memoryCapMiB);
            continue;
        }
        if (!o.read || !p.read) {
            std::printf("%-52s not read by %s\n", qPrintable(name), !o.read ? "our side" : "the peer");
            continue;
        }
        const ReadingScore ourScore = scoreReading(truth, readAll(QString("%1/ours/%2.txt").arg(work).arg(index)));
        const ReadingScore peerScore = scoreReading(truth, readAll(QString("%1/peer/%2.txt").arg(work).arg(index)));
        const double gap = (ourScore.errorRate() - peerScore.errorRate()) * 100;
        ++scored;
        if (gap > 1) ++over;
        if (gap > worstGap) {
            worstGap = gap;
            worstName = name.toStdString();
        }
        ourCpu += o.cpu;
        peerCpu += p.cpu;
        ourWall += o.wall;
        peerWall += p.wall;
        if (o.peakKiB > peakKiB) {
            peakKiB = o.peakKiB;
            peakName = name.toStdString();
        }
        std::printf("%-52s %7.2f %7.2f %+7.2f %8.0f %8.0f %6.2f %8.0f %8.0f %6.2f %7.0f %7.0f\n", qPrintable(name), ourScore.errorRate() * 100,
                    peerScore.errorRate() * 100, gap, o.wall, p.wall, ratio(o.wall, p.wall), o.cpu, p.cpu, ratio(o.cpu, p.cpu),
                    mebibytes(o.peakKiB), mebibytes(o.anonKiB));
    }
    std::printf("(error rates: %% of code points, NFKC, white space removed, each run matched to its closest stretch of the "
                "reading; times: median of %d warm readings)\n",
                a.repetitions);

    if (!firsts.empty()) {
        std::printf("\nfirst capture after start against a warm one: from Enter, the module loaded after sign-in, the recogniser "
                    "and its engines made from the overlay's opening during a 1 s selection; and without that head start (module "
                    "load + recogniser + reading):\n");
        for (std::size_t i = 0; i < firsts.size(); ++i) {
            std::printf("  %-52s first %.0f ms wall / %.0f ms CPU, warm %.0f / %.0f: %.2fx wall; without the head start %.0f / %.0f: "
                        "%.2fx wall (the recogniser made in %.0f ms of the selection)\n",
                        firstNames[i].c_str(), firsts[i][0], firsts[i][1], firsts[i][2], firsts[i][3], ratio(firsts[i][0], firsts[i][2]),
                        firsts[i][4], firsts[i][5], ratio(firsts[i][4], firsts[i][2]), firsts[i][6]);
        }
    }
    if (!growth.empty()) {
        std::printf("\n%zu captures of %s:", growth.size(), qPrintable(screens[growthScreen.toULongLong()].request.name()));
        for (const auto& g : growth) {
            if (g[0] == 1 || g[0] == 2 || g[0] == 5 || g[0] % 10 == 0) std::printf(" #%ld %.0f MiB (anon %.0f);", g[0], mebibytes(g[1]), mebibytes(g[2]));
        }
        std::printf("\n");
    }
    int rightNotices = 0, noticeLanguages = 0;
    if (a.missing) {
        std::printf("\nmissing data (English and the script detection installed alone):\n");
        for (const QString& index : missingScreens) {
            const ScreenRequest& r = screens[index.toULongLong()].request;
            std::string said;
            for (const auto& package : noticed[index.toInt()]) said += (said.empty() ? "" : ", ") + package;
            for (const QString& code : r.languages) {
                const ScreenLanguage* language = findScreenLanguage(code);
                if (code == "en" || !language) continue;
                // Said on this screen or an earlier one: the notice comes once.
                bool right = false;
                for (const auto& [screen, packages] : noticed) {
                    if (screen > index.toInt()) continue;
                    for (const QString& package : language->packages) right = right || packages.contains(package.toStdString());
                }
                ++noticeLanguages;
                if (right) ++rightNotices;
                std::printf("  %-52s %-20s %s\n", qPrintable(r.name()), qPrintable(language->name + (right ? ": right" : ": NOT offered")),
                            said.empty() ? "(no notice)" : said.c_str());
            }
        }
    }

    std::printf("\nload after: %s\n", loadAverage().c_str());
    if (scored == 0) worstGap = 0;
    std::printf("screens over the peer + 1 point: %d of %d; worst gap %+.2f points (%s) (target <= +1)\n", over, scored, worstGap,
                worstName.c_str());
    std::printf("CPU ours/peer over the set: %.2f (target <= 1.5)\n", ratio(ourCpu, peerCpu));
    std::printf("wall ours/peer over the set: %.2f (target <= 0.5)\n", ratio(ourWall, peerWall));
    if (!firsts.empty()) {
        double worst = 0;
        double worstUnprepared = 0;
        for (const auto& f : firsts) worst = std::max(worst, ratio(f[0], f[2]));
        for (const auto& f : firsts) worstUnprepared = std::max(worstUnprepared, ratio(f[4], f[2]));
        std::printf("first capture without the overlay's head start / warm, worst of %zu: %.2f\n", firsts.size(), worstUnprepared);
        std::printf("first capture / warm, worst of %zu: %.2f (target <= 1.5)\n", firsts.size(), worst);
    }
    if (!overCap.empty()) std::printf("screens our side stopped at, over %ld MiB of anonymous memory: %zu\n", a.memoryCapMiB, overCap.size());
    std::printf("peak resident, largest screen: %.0f MiB (%s): %.2f of the 300 MiB target\n", mebibytes(peakKiB), peakName.c_str(),
                mebibytes(peakKiB) / 300.0);
    if (growth.size() >= 3) {
        // From the second capture: the first loads the engines.
        const auto& second = growth[1];
        const auto& last = growth.back();
        std::printf("growth over captures 2-%ld: %+.1f MiB resident, %+.1f MiB anonymous (target none)\n", last[0],
                    mebibytes(last[1] - second[1]), mebibytes(last[2] - second[2]));
    }
    if (a.missing) std::printf("missing-data notice right: %d of %d languages\n", rightNotices, noticeLanguages);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own process settings, before any thread starts.
    nuvlo::capture::applyProcessSettings();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A side run by hand (--side=ours --desktop=de_DE.UTF-8) reads on that desktop as the driver's
    // children do: the user's own languages follow the locale Qt takes as it starts, so it is set
    // before. (Ignored, a German screen read by hand came out as on an English desktop.)
    const std::vector<std::string_view> given(argv + 1, argv + argc);
    const bool side = std::any_of(given.begin(), given.end(), [](std::string_view arg) { return arg.starts_with("--side="); });
    for (const std::string_view arg : given) {
        if (!side || !arg.starts_with("--desktop=")) continue;
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) qunsetenv(name);
        qputenv("LANG", QByteArray(arg.substr(std::string_view("--desktop=").size()).data()));
    }
    QGuiApplication application(argc, argv);
    try {
        const Arguments a = parse(argc, argv);
        if (a.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a.render) return renderOne(a);
        if (a.side == "ours") return runOurs(a);
        if (a.side == "first") return runFirst(a);
        if (a.side == "growth") return runGrowth(a);
        if (a.side == "missing") return runMissing(a);
        return drive(a);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
