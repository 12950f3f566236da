// Reading screens in several languages without being told the language: our recogniser (the
// user's languages first, then the doubtful lines in the languages that fit them) against one warm Tesseract
// engine given the right language list by hand, in its full page-layout mode (PSM 3, the
// command-line default). Each side reads every screen in a process of its own, warm (one reading
// first, not counted). The screens are 1920x1080 pages drawn with Debian's Noto fonts: a
// document, a chat, a code editor and a table, in English, German, French, Spanish, Russian,
// simplified Chinese, Japanese, Arabic, and one mixing English and Chinese lines. Scored by the
// character error rate (code points), each drawn line against the closest line read, so the
// order of lines does not count. Printed: each screen's error rates and CPU ratio; the English
// screen's CPU time against our recogniser told the user's languages (English and the locale's,
// the reading the program did before it detected languages: target no slower); the last line
// the worst error-rate gap (target <= +1 point) and the total CPU ratio (target <= 1.2).
//
//   bench_LanguageRecognitionBenchmark [--repetitions=N]
//   bench_LanguageRecognitionBenchmark --side=ours|own|peer [--repetitions=N]   one side alone
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <tesseract/baseapi.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "../../tests/Nuvlo_Capture/support/CharacterErrorRate.h"

namespace {

enum class Layout { document, chat, code, table };

struct ScreenSpec {
    const char* name;
    const char* peerLanguages;  // what the peer is told
    const char* family;
    Layout layout;
    QStringList lines;
};

const std::vector<ScreenSpec>& specs() {
    static const std::vector<ScreenSpec> all{
        {"English document", "eng", "Noto Sans", Layout::document,
         {"Quarterly report: the second quarter closed above plan.", "Revenue grew by twelve percent against last year,",
          "driven by the new subscription tiers and renewals.", "Costs stayed flat; hiring slowed in the autumn.",
          "Next steps: finish the pricing review by Friday,", "send the figures to the board, and plan the launch."}},
        {"German chat", "deu", "Noto Sans", Layout::chat,
         {"Anna: Können wir die Besprechung auf Donnerstag verschieben?", "Jörg: Ja, gerne. Um zehn Uhr passt es mir gut.",
          "Anna: Schön! Ich schicke die Unterlagen vorher.", "Jörg: Bitte prüfe die Größe der Änderungen.",
          "Anna: Mache ich. Grüße aus München!"}},
        {"French document", "fra", "Noto Sans", Layout::document,
         {"La réunion de l'équipe est déplacée à jeudi après-midi.", "Veuillez vérifier les données du trimestre précédent",
          "et préparer une synthèse des dépenses engagées.", "Où en est le projet de la gare ? Répondez avant lundi.",
          "Merci à tous pour votre aide précieuse cette année."}},
        {"Spanish table", "spa", "Noto Sans", Layout::table,
         {"Producto  Cantidad  Precio", "Café molido  12  4,50 €", "Azúcar moreno  8  2,10 €", "Té verde  25  3,75 €",
          "Galletas de avena  14  1,95 €", "Total del pedido  59  163,45 €"}},
        {"Russian document", "rus", "Noto Sans", Layout::document,
         {"Встреча перенесена на четверг в десять часов.", "Пожалуйста, проверьте отчёт до пятницы.",
          "Счёт оплачен третьего марта, копия в приложении.", "Новые сотрудники начнут работу в понедельник.",
          "Спасибо всем за помощь в этом году."}},
        {"Chinese chat", "chi_sim", "Noto Sans CJK SC", Layout::chat,
         {"张伟：会议改到星期四上午十点半举行。", "李娜：好的，我会提前准备好材料。", "张伟：请把草稿发给设计团队审阅。",
          "李娜：发票已于三月三日支付完毕。", "张伟：谢谢大家今年的帮助。"}},
        {"Japanese document", "jpn", "Noto Sans CJK JP", Layout::document,
         {"会議は木曜日の午前十時に変更されました。", "資料は金曜日までに確認してください。",
          "請求書は三月三日に支払われました。", "新しい社員は月曜日から働き始めます。", "今年も皆様のご協力に感謝します。"}},
        {"Arabic document", "ara", "Noto Sans Arabic", Layout::document,
         {"تم تأجيل الاجتماع إلى يوم الخميس", "يرجى مراجعة التقرير قبل يوم الجمعة", "تم دفع الفاتورة في الثالث من مارس",
          "يبدأ الموظفون الجدد العمل يوم الاثنين", "شكرا لكم جميعا على مساعدتكم"}},
        {"English and Chinese code editor", "eng+chi_sim", "Noto Sans CJK SC", Layout::code,
         {"// 读取配置文件并返回默认值", "int readConfig(const char* path) {", "    // 如果文件不存在，使用默认设置",
          "    if (!exists(path)) return defaults();", "    return parse(path);  // 解析完成", "}"}},
    };
    return all;
}

// A page of the layout, the lines drawn where such a page puts its text, right to left for
// Arabic. Some chrome (a title bar, a sidebar, rules) as a real window has.
QImage render(const ScreenSpec& spec) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    const bool dark = spec.layout == Layout::code;
    image.fill(dark ? QColor(30, 30, 36) : QColor(250, 250, 250));
    QPainter painter(&image);
    painter.fillRect(0, 0, 1920, 40, dark ? QColor(45, 45, 52) : QColor(225, 225, 230));
    painter.fillRect(0, 40, 260, 1040, dark ? QColor(38, 38, 44) : QColor(238, 238, 242));
    QFont font(spec.family);
    font.setPixelSize(spec.layout == Layout::table ? 22 : 24);
    painter.setFont(font);
    const QColor ink = dark ? QColor(220, 220, 220) : QColor(30, 30, 30);
    const bool rightToLeft = QString(spec.peerLanguages) == "ara";
    int y = 140;
    for (int i = 0; i < spec.lines.size(); ++i) {
        const QString& line = spec.lines[i];
        painter.setPen(ink);
        QRect box(360, y - 30, 1400, 44);
        if (spec.layout == Layout::chat) {
            const bool mine = i % 2 == 1;
            const int width = painter.fontMetrics().horizontalAdvance(line) + 40;
            box = QRect(mine ? 1800 - width : 360, y - 30, width, 44);
            painter.fillRect(box, mine ? QColor(205, 228, 255) : QColor(232, 232, 236));
        }
        if (spec.layout == Layout::table) painter.fillRect(360, y + 18, 1100, 1, QColor(200, 200, 205));
        const int flags = Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        painter.drawText(box.adjusted(20, 0, -20, 0), flags, line);
        y += spec.layout == Layout::chat ? 90 : 64;
    }
    return image;
}

// Every drawn line scored against the read line closest to it, in code points.
double errorRate(const QStringList& drawn, const std::string& text) {
    std::vector<std::u32string> read;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) read.push_back(nuvlo::testing::codePoints(line));
    }
    std::size_t errors = 0, characters = 0;
    for (const QString& line : drawn) {
        const std::u32string expected = nuvlo::testing::codePoints(line.toStdString());
        std::size_t best = expected.size();
        for (const auto& candidate : read) best = std::min(best, nuvlo::testing::editDistance(expected, candidate));
        errors += best;
        characters += expected.size();
    }
    return static_cast<double>(errors) / static_cast<double>(characters);
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One side: every screen, warm, `repetitions` readings each; a line "screen <i> <cpu ms> <rate>"
// per screen.
int runSide(const std::string& side, int repetitions) {
    std::unique_ptr<nuvlo::capture::TesseractRecognizer> ours;
    if (side == "ours") ours = std::make_unique<nuvlo::capture::TesseractRecognizer>();
    if (side == "own") {
        nuvlo::capture::TesseractRecognizer::Options told;
        told.languages = nuvlo::capture::RecognitionLanguages::automatic();
        ours = std::make_unique<nuvlo::capture::TesseractRecognizer>(told);
    }
    // Told the user's languages, only the English screen is theirs.
    const std::size_t screens = side == "own" ? 1 : specs().size();
    for (std::size_t i = 0; i < screens; ++i) {
        const ScreenSpec& spec = specs()[i];
        const QImage image = render(spec);
        std::function<std::string()> read;
        std::unique_ptr<tesseract::TessBaseAPI> peer;
        QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        if (ours) {
            read = [&] { return ours->recognizeBlocking(image); };
        } else {
            peer = std::make_unique<tesseract::TessBaseAPI>();
            peer->SetVariable("debug_file", "/dev/null");
            if (peer->Init(nullptr, spec.peerLanguages, tesseract::OEM_LSTM_ONLY) != 0) {
                std::fprintf(stderr, "no data for %s\n", spec.peerLanguages);
                return 1;
            }
            peer->SetPageSegMode(tesseract::PSM_AUTO);
            read = [&] {
                peer->SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
                std::unique_ptr<char[]> text(peer->GetUTF8Text());
                return std::string(text ? text.get() : "");
            };
        }
        std::string text = read();  // warm
        const double before = processCpuMs();
        for (int r = 0; r < repetitions; ++r) text = read();
        const double cpu = (processCpuMs() - before) / repetitions;
        std::printf("screen %zu %.3f %.6f\n", i, cpu, errorRate(spec.lines, text));
        std::fflush(stdout);
    }
    return 0;
}

struct SideResult {
    std::vector<double> cpu, rate;
};

SideResult spawn(const char* side, int repetitions) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // One thread per engine on both sides (OpenMP reads this when its library loads).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QString("--side=%1").arg(side), QString("--repetitions=%1").arg(repetitions)});
    child.waitForFinished(-1);
    SideResult result;
    result.cpu.assign(specs().size(), 0);
    result.rate.assign(specs().size(), 1);
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.split(' ');
        if (fields.size() == 4 && fields[0] == "screen") {
            const auto i = fields[1].toULongLong();
            if (i < specs().size()) {
                result.cpu[i] = fields[2].toDouble();
                result.rate[i] = fields[3].toDouble();
            }
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string side;
    int repetitions = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--side=")) side = arg.substr(7);
        if (arg.starts_with("--repetitions=")) repetitions = std::max(1, std::stoi(arg.substr(14)));
    }
    if (!side.empty()) return runSide(side, repetitions);

    const SideResult ours = spawn("ours", repetitions);
    const SideResult own = spawn("own", repetitions);
    const SideResult peer = spawn("peer", repetitions);
    double worstGap = -100, ourCpu = 0, peerCpu = 0;
    std::printf("%-34s %10s %10s %8s %8s %9s\n", "screen", "ours CER%", "peer CER%", "gap", "CPU ms", "CPU ratio");
    for (std::size_t i = 0; i < specs().size(); ++i) {
        const double gap = (ours.rate[i] - peer.rate[i]) * 100;
        worstGap = std::max(worstGap, gap);
        ourCpu += ours.cpu[i];
        peerCpu += peer.cpu[i];
        std::printf("%-34s %10.2f %10.2f %+8.2f %8.0f %9.2f\n", specs()[i].name, ours.rate[i] * 100, peer.rate[i] * 100, gap,
                    ours.cpu[i], peer.cpu[i] > 0 ? ours.cpu[i] / peer.cpu[i] : 0.0);
    }
    std::printf("English screen: %.0f ms CPU, told the user's languages %.0f ms: %.2f (target <= 1)\n", ours.cpu[0], own.cpu[0],
                own.cpu[0] > 0 ? ours.cpu[0] / own.cpu[0] : 0.0);
    std::printf("worst CER gap ours - peer: %+.2f points (target <= +1); CPU time ours/peer: %.2f (target <= 1.2)\n", worstGap,
                peerCpu > 0 ? ourCpu / peerCpu : 0.0);
    return 0;
}
