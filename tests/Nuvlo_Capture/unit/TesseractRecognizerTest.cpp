#include <gtest/gtest.h>
#include <tesseract/baseapi.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Nuvlo_Capture/Recognition/FunctionWords.h"
#include "Nuvlo_Capture/Recognition/JoinedWords.h"
#include "Nuvlo_Capture/Recognition/LanguageCodes.h"
#include "Nuvlo_Capture/Recognition/LineReading.h"
#include "Nuvlo_Capture/Recognition/RecognitionEngines.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "support/RunTask.h"
#include "Nuvlo_Capture/support/CharacterErrorRate.h"

namespace {

using nuvlo::capture::JoinedWords;
using nuvlo::capture::LineBox;
using nuvlo::capture::LineLayout;
using nuvlo::capture::LineReading;
using nuvlo::capture::RecognitionEngines;
using nuvlo::capture::RecognitionLanguages;
using nuvlo::capture::ScriptLanguages;
using nuvlo::capture::TesseractRecognizer;
using nuvlo::testing::characterErrorRate;

// Loading the language model takes a while; one recogniser serves the suite, as in the program.
TesseractRecognizer& recognizer() {
    static TesseractRecognizer shared;
    return shared;
}

// A recogniser started on a desktop whose language settings are `lang` and `language` (unset where
// none is given), as the program's environment gives them; the environment is given back after
// (the locale Qt took at the start stays this process's).
std::unique_ptr<TesseractRecognizer> recognizerOnDesktop(const char* lang, const char* language = nullptr) {
    const QByteArray savedLang = qgetenv("LANG"), savedLanguage = qgetenv("LANGUAGE");
    qputenv("LANG", lang);
    if (language != nullptr) {
        qputenv("LANGUAGE", language);
    } else {
        qunsetenv("LANGUAGE");
    }
    auto reader = std::make_unique<TesseractRecognizer>();
    qputenv("LANG", savedLang);
    qputenv("LANGUAGE", savedLanguage);
    return reader;
}

QImage renderLines(const QStringList& lines, const QString& family, int pixelSize, QColor ink = Qt::black,
                   QColor paper = Qt::white) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    const int lineHeight = pixelSize * 2;
    QImage image(pixelSize * 40, lineHeight * (static_cast<int>(lines.size()) + 1), QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    for (int i = 0; i < lines.size(); ++i) painter.drawText(pixelSize, lineHeight * (i + 1), lines[i]);
    return image;
}

const QStringList kLines{"Meeting moved to Thursday at 10:30.", "Invoice 4721 was paid on March 3rd.",
                         "Send the draft to the design team."};

struct Sample {
    const char* name;
    const char* family;
    int pixelSize;
};

class RecognisedText : public ::testing::TestWithParam<Sample> {};

TEST_P(RecognisedText, ReadsRenderedLinesWithFewErrors) {
    const Sample& sample = GetParam();
    const QImage image = renderLines(kLines, sample.family, sample.pixelSize);
    const std::string text = nuvlo::testing::runTask(recognizer().recognize(image), std::chrono::seconds(60));
    const std::string expected = kLines.join("\n").toStdString();
    EXPECT_LT(characterErrorRate(expected, text), 0.02) << "read:\n" << text;
    // One line feed between lines, none at the end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_FALSE(text.ends_with('\n'));
}

INSTANTIATE_TEST_SUITE_P(Fonts, RecognisedText,
                         ::testing::Values(Sample{"sans14", "DejaVu Sans", 14}, Sample{"sans24", "DejaVu Sans", 24},
                                           Sample{"serif18", "DejaVu Serif", 18},
                                           Sample{"mono16", "DejaVu Sans Mono", 16},
                                           Sample{"sans40", "DejaVu Sans", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TesseractRecognizer, LightTextOnADarkThemeIsRead) {
    const QImage image = renderLines(kLines, "DejaVu Sans", 18, QColor(230, 230, 230), QColor(30, 30, 36));
    const std::string text = recognizer().recognizeBlocking(image);
    EXPECT_LT(characterErrorRate(kLines.join("\n").toStdString(), text), 0.02) << text;
}

TEST(TesseractRecognizer, AnImageWithoutTextGivesTheEmptyString) {
    QImage blank(640, 360, QImage::Format_RGB32);
    blank.fill(QColor(240, 240, 245));
    QPainter painter(&blank);
    painter.fillRect(40, 40, 200, 120, QColor(90, 140, 200));
    painter.end();
    EXPECT_EQ(recognizer().recognizeBlocking(blank), "");
}

// The threads of this process, as the kernel counts them.
long threadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
}

// The engines are the only parallelism: reading lines starts the engines' own threads and no
// thread team inside any of them (Tesseract's OpenMP teams would start several per engine).
TEST(TesseractRecognizer, ReadingStartsNoThreadsBeyondItsEngines) {
    TesseractRecognizer twoEngines({RecognitionLanguages{{"en-US"}}, 2, {}});
    QStringList lines;
    for (int i = 0; i < 4; ++i) lines += kLines;
    const QImage image = renderLines(lines, "DejaVu Sans", 18);
    const long before = threadCount();
    const std::string text = twoEngines.recognizeBlocking(image);
    EXPECT_LT(characterErrorRate(lines.join("\n").toStdString(), text), 0.02) << text;
    EXPECT_LE(threadCount() - before, 2);
}

// Released engines are gone with their threads, however many were loaded, and the next reading loads them again and
// reads as well as before; an engine reading while the release comes is dropped once it is done.
TEST(TesseractRecognizer, ReleasedEnginesAreDroppedAndLoadedAgainByTheNextReading) {
    TesseractRecognizer twoEngines({RecognitionLanguages{{"en-US"}}, 2, {}});
    QStringList lines;
    for (int i = 0; i < 4; ++i) lines += kLines;
    const QImage image = renderLines(lines, "DejaVu Sans", 18);
    const std::string expected = lines.join("\n").toStdString();

    const long threadsBefore = threadCount();
    EXPECT_LT(characterErrorRate(expected, twoEngines.recognizeBlocking(image)), 0.02);
    EXPECT_EQ(twoEngines.engineCount(), 2);
    twoEngines.releaseEngines();
    EXPECT_EQ(twoEngines.engineCount(), 0);
    // Their threads went with them (each holds a heap of its own); a joined thread leaves the
    // kernel's list a moment after it is joined. Threads of the earlier tests' pools may end
    // meanwhile (they expire after their own idle time), never start: the count is at most what it was.
    for (int wait = 0; wait < 200 && threadCount() > threadsBefore; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(threadCount(), threadsBefore);

    EXPECT_LT(characterErrorRate(expected, twoEngines.recognizeBlocking(image)), 0.02);
    EXPECT_EQ(twoEngines.engineCount(), 2);

    // Released while a reading may hold engines (it runs on a worker): the reading still ends
    // well, and no engine it held is counted once it is gone.
    auto reading = twoEngines.recognize(image);
    twoEngines.releaseEngines();
    EXPECT_LT(characterErrorRate(expected, nuvlo::testing::runTask(std::move(reading))), 0.02);
    twoEngines.releaseEngines();
    EXPECT_EQ(twoEngines.engineCount(), 0);
}

// Engines made ahead (while the user selects) are the ones the next reading uses: it makes none
// of its own, and they go with the release like any other. A preparation overtaken by a release,
// or asked for again, leaves the count true: nothing is left counted once all is released.
TEST(TesseractRecognizer, EnginesPreparedAheadAreUsedByTheNextReadingAndGoWithTheRelease) {
    TesseractRecognizer twoEngines({RecognitionLanguages{{"en-US"}}, 2, {}});
    QStringList lines;
    for (int i = 0; i < 4; ++i) lines += kLines;
    const QImage image = renderLines(lines, "DejaVu Sans", 18);
    const std::string expected = lines.join("\n").toStdString();

    twoEngines.releaseEngines();
    ASSERT_EQ(twoEngines.engineCount(), 0);
    twoEngines.prepareEngines();
    twoEngines.waitForPreparation();
    EXPECT_EQ(twoEngines.engineCount(), 2) << "one engine for each reader";
    const std::size_t prepared = twoEngines.engineMemoryMiB();
    twoEngines.prepareEnginesBlocking();
    EXPECT_EQ(twoEngines.engineCount(), 2) << "a second preparation makes nothing more";

    EXPECT_LT(characterErrorRate(expected, twoEngines.recognizeBlocking(image)), 0.02);
    EXPECT_EQ(twoEngines.engineCount(), 2) << "the reading made no engine of its own";
    EXPECT_EQ(twoEngines.engineMemoryMiB(), prepared);
    twoEngines.releaseEngines();
    EXPECT_EQ(twoEngines.engineCount(), 0);
    EXPECT_EQ(twoEngines.engineMemoryMiB(), 0u);

    // Released at once, again and again (captures cancelled as they open): whichever engine the
    // release overtook goes as it is made, and the count never drifts.
    for (int round = 0; round < 8; ++round) {
        twoEngines.prepareEngines();
        twoEngines.releaseEngines();
        EXPECT_LE(twoEngines.engineCount(), 2);
    }
    twoEngines.waitForPreparation();
    twoEngines.releaseEngines();
    EXPECT_EQ(twoEngines.engineCount(), 0);
    EXPECT_EQ(twoEngines.engineMemoryMiB(), 0u);
    EXPECT_LT(characterErrorRate(expected, twoEngines.recognizeBlocking(image)), 0.02);

    // A recogniser that goes while it prepares waits for the engine being made, and no longer.
    {
        TesseractRecognizer leaving({RecognitionLanguages{{"en-US"}}, 2, {}});
        leaving.releaseEngines();
        leaving.prepareEngines();
    }
}

// The first capture comes while the engines are made ahead: a reader that asks for the languages
// of an engine in the making takes that one when it is done, rather than make a second beside it
// (the script detection's was made twice, its load's CPU and memory spent again at that moment).
// A second reader of the same languages, which that engine cannot serve too, makes its own.
TEST(RecognitionEngines, AReaderTakesTheEngineBeingMadeAheadRatherThanMakeAnother) {
    for (const std::string languages : {"osd", "eng"}) {
        SCOPED_TRACE(languages);
        RecognitionEngines engines;
        engines.limit = 2;
        engines.mostMiB = RecognitionEngines::kEngineMiBPerReader * 2;
        std::thread ahead([&] { engines.prepare(languages, 1); });
        // Counted as it starts to be made, idle once it is made.
        for (bool making = false; !making; std::this_thread::yield()) {
            std::lock_guard lock(engines.mutex);
            making = engines.made == 1;
        }
        int takenIn = 0;
        auto first = engines.acquire(languages, takenIn);
        EXPECT_EQ(engines.made, 1) << "the engine in the making was made again";
        int secondTakenIn = 0;
        auto second = engines.acquire(languages, secondTakenIn);
        EXPECT_EQ(engines.made, 2);
        engines.release(std::move(second), languages, secondTakenIn);
        engines.release(std::move(first), languages, takenIn);
        ahead.join();
        EXPECT_EQ(engines.made, 2);
        EXPECT_EQ(engines.idleOf(languages), 2u);
    }
}

// Without pinned languages the user's own are made ahead, with the script detection's where its
// data is installed; an English page then keeps only its own.
TEST(TesseractRecognizer, PreparationMakesTheOwnLanguagesAndTheScriptDetection) {
    TesseractRecognizer twoEngines({RecognitionLanguages{}, 2, {}});
    twoEngines.releaseEngines();
    twoEngines.prepareEnginesBlocking();
    const auto installed = twoEngines.installedLanguages();
    const bool detection = std::find(installed.begin(), installed.end(), "osd") != installed.end();
    EXPECT_EQ(twoEngines.engineCount(), 2 + (detection ? 1 : 0));
    const std::string text = twoEngines.recognizeBlocking(renderLines(kLines, "DejaVu Sans", 18));
    EXPECT_LT(characterErrorRate(kLines.join("\n").toStdString(), text), 0.02) << text;
    EXPECT_LE(twoEngines.engineCount(), 2);
}

// Read in the calling thread or awaited from the recognition's own, a failed reading is a
// recognition error with its message (awaited, it came out as Qt's wrapper of foreign exceptions,
// whose message says nothing).
TEST(TesseractRecognizer, ANullImageIsARecognitionError) {
    EXPECT_THROW(recognizer().recognizeBlocking(QImage()), nuvlo::capture::TextRecognitionError);
    try {
        nuvlo::testing::runTask(recognizer().recognize(QImage()), std::chrono::seconds(10));
        ADD_FAILURE() << "an empty image was read";
    } catch (const nuvlo::capture::TextRecognitionError& error) {
        EXPECT_NE(std::string(error.what()).find("empty image"), std::string::npos) << error.what();
    }
}

// The settings name the languages, never Tesseract's file names.
TEST(TesseractRecognizer, EveryCodeHasTheNameAUserReads) {
    const std::pair<const char*, const char*> names[] = {
        {"eng", "English"},   {"deu", "German"},        {"ara", "Arabic"},
        {"heb", "Hebrew"},    {"ukr", "Ukrainian"},     {"chi_sim", "Chinese (Simplified)"},
        {"chi_tra", "Chinese (Traditional)"}, {"jpn_vert", "Japanese (vertical)"}, {"script/Latin", "Latin script"},
        {"fra", "French"},    {"nor", "Norwegian"}, {"osd", "Orientation and script detection"},
        {"xyz_unknown", "xyz_unknown"},
    };
    for (const auto& [code, name] : names) EXPECT_EQ(TesseractRecognizer::languageName(code), name) << code;
}

TEST(TesseractRecognizer, LanguagesAreEnglishPlusTheLocaleOrTheFixedList) {
    EXPECT_EQ(RecognitionLanguages::automatic().tags.front(), "en-US");
    EXPECT_EQ(RecognitionLanguages::fixedList().tags,
              (std::vector<std::string>{"zh-Hans", "zh-Hant", "en-US", "fr-FR", "it-IT", "de-DE", "es-ES", "pt-BR"}));
    // Any language's data is found by its code, not only the languages of the fixed list.
    const std::pair<const char*, const char*> codes[] = {
        {"de-AT", "deu"},   {"fr", "fra"},          {"ar-EG", "ara"},      {"he", "heb"},
        {"uk_UA", "ukr"},   {"tr", "tur"},          {"ko-KR", "kor"},      {"nb-NO", "nor"},
        {"zh-Hant", "chi_tra"}, {"zh-Hant-TW", "chi_tra"}, {"zh-TW", "chi_tra"}, {"zh-Hans-CN", "chi_sim"},
        {"zh", "chi_sim"},  {"xx", ""},             {"", ""},
    };
    for (const auto& [tag, code] : codes) EXPECT_EQ(TesseractRecognizer::tesseractCode(tag), code) << tag;
    // Only languages with installed data are loaded; English always is.
    TesseractRecognizer fixed({RecognitionLanguages::fixedList(), 1, {}});
    EXPECT_TRUE(("+" + fixed.languageCodes() + "+").find("+eng+") != std::string::npos) << fixed.languageCodes();
}

// Screens in each language, told to no one: the recogniser reads them in the user's languages
// first and finds the scripts and languages of the lines those read doubtfully, each line in its
// own script where they mix. Arabic comes out in reading order (right to left, first word first).
// An English screen is read in the user's languages alone, as fast as before any detection.
struct LanguageScreen {
    const char* name;
    const char* family;
    QStringList lines;
    double bound;
    // A language the screen must be read in; none: only the user's own ones.
    const char* readIn = nullptr;
    int pixelSize = 22;
};

class RecognisedLanguage : public ::testing::TestWithParam<LanguageScreen> {};

TEST_P(RecognisedLanguage, ReadsTheScreenWithoutBeingToldItsLanguage) {
    const LanguageScreen& screen = GetParam();
    const QImage image = renderLines(screen.lines, screen.family, screen.pixelSize);
    const std::string text = nuvlo::testing::runTask(recognizer().recognize(image), std::chrono::seconds(120));
    const std::string readIn = "+" + recognizer().languageCodes() + "+";
    EXPECT_LT(characterErrorRate(screen.lines.join("\n").toStdString(), text), screen.bound)
        << "read in " << readIn << ":\n" << text;
    if (screen.readIn) {
        EXPECT_NE(readIn.find(std::string("+") + screen.readIn + "+"), std::string::npos) << readIn;
    } else {
        std::string own;
        for (const auto& tag : RecognitionLanguages::automatic().tags) {
            const std::string code = TesseractRecognizer::tesseractCode(tag);
            const auto installed = recognizer().installedLanguages();
            if (std::find(installed.begin(), installed.end(), code) != installed.end()) own += "+" + code;
        }
        EXPECT_EQ(readIn, own + "+");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RecognisedLanguage,
    ::testing::Values(
        LanguageScreen{"English", "Noto Sans", {"The quarterly report is due on Friday.", "Please review the attached figures before the call.", "Revenue grew by twelve percent this year."}, 0.03},
        LanguageScreen{"German", "Noto Sans", {"Die Besprechung wurde auf Donnerstag verschoben.", "Bitte prüfen Sie die Größe der Änderungen.", "Schöne Grüße aus München und Düsseldorf."}, 0.03, "deu"},
        LanguageScreen{"French", "Noto Sans", {"La réunion est déplacée à jeudi après-midi.", "Veuillez vérifier les données du trimestre.", "Où est le café près de la gare ?"}, 0.04, "fra"},
        LanguageScreen{"Russian", "Noto Sans", {"Встреча перенесена на четверг в десять часов.", "Пожалуйста, проверьте отчёт до пятницы.", "Счёт оплачен третьего марта."}, 0.05, "rus"},
        LanguageScreen{"SimplifiedChinese", "Noto Sans CJK SC", {"会议改到星期四上午十点半举行。", "请把草稿发给设计团队审阅。", "发票已于三月三日支付完毕。"}, 0.05, "chi_sim"},
        LanguageScreen{"EnglishAndChinese", "Noto Sans CJK SC", {"Meeting moved to Thursday at 10:30.", "会议改到星期四上午十点半举行。", "Send the draft to the design team.", "请把草稿发给设计团队审阅。"}, 0.05, "chi_sim"},
        LanguageScreen{"Arabic", "Noto Sans Arabic", {"الاجتماع يوم الخميس في المكتب", "يرجى مراجعة التقرير قبل الجمعة"}, 0.1, "ara"},
        // Screen text at the sizes desktops draw it: accents, Cyrillic and Chinese strokes
        // survive, and a line's closing punctuation stays with it.
        LanguageScreen{"GermanAt13", "Noto Sans", {"Die Änderungen wurden gespeichert, bitte prüfen Sie die Größe der Datei.", "Schöne Grüße aus München und Düsseldorf, wir sehen uns am Montag.", "Ist das Fenster für die Übersicht nicht zu klein?"}, 0.04, "deu", 13},
        LanguageScreen{"RussianAt12", "Noto Sans", {"Встреча перенесена на четверг в десять часов утра.", "Пожалуйста, проверьте отчёт до пятницы и отправьте его.", "Счёт оплачен третьего марта, спасибо за помощь."}, 0.06, "rus", 12},
        // Short labels whose words the traditional model reads as surely as the simplified one,
        // or more: the characters the two read differently tell them apart.
        LanguageScreen{"SimplifiedChineseLabelsAt24", "Noto Sans CJK SC", {"帕拉西奥斯隐藏值", "申蒂利添加面板", "正在废弃谢蒂坎普"}, 0.1, "chi_sim", 24},
        LanguageScreen{"TraditionalChineseAt14", "Noto Sans CJK TC", {"會議改到星期四上午十點半舉行。", "請把草稿發給設計團隊審閱。", "發票已於三月三日支付完畢。"}, 0.08, "chi_tra", 14},
        // Devanagari labels at 11 px are single shapes under their headlines, which the layout
        // of the user's languages took for noise: no line was found to read.
        LanguageScreen{"HindiLabelsAt11", "FreeSans", {"सहेजें", "खोलें", "बंद करें", "संपादन", "दृश्य", "सहायता", "नया टैब", "छापें"}, 0.3, "hin", 11},
        // Labels without any of a language's commonest words, read unsurely in English: the
        // installed Latin language that reads them surely names the page's language.
        LanguageScreen{"CzechLabelsAt13", "Noto Sans", {"Uložit změny", "Zrušit výběr souborů", "Nastavení účtu", "Přihlášení selhalo", "Šířka sloupce", "Výchozí písmo", "Vložit obrázek", "Smazat řádek"}, 0.06, "ces", 13},
        // The same in Turkish and Vietnamese, which the trial tries among the likeliest few by
        // their letters and words alone: the first of those to read the labels plainly better
        // than English ends it, so a language their letters do not rank there is never tried.
        LanguageScreen{"TurkishLabelsAt13", "Noto Sans", {"Açılır menüler", "Araç çubuğu simgesi", "Düzenleme seçenekleri", "Anımsatıcı seçilmedi", "Geçersiz grup adı", "Çalma listesini karıştır", "Kullanıcı kimlikleri", "Pencereyi yatay böl"}, 0.06, "tur", 13},
        LanguageScreen{"VietnameseLabelsAt13", "Noto Sans", {"Từ điển", "Buộc thoát", "Giờ Đông", "Chọn chuỗi", "Mảnh mưa lớn", "Tiếng Khoanh", "Cuối đồng", "Hoàn tất"}, 0.08, "vie", 13},
        // A comment in a joined script among code: the comment is read in its script, and the
        // code around it stays English.
        LanguageScreen{"HebrewCommentInCode", "Noto Sans", {"if (items.isEmpty() && count > 4) {", "// שמור את השינויים לפני היציאה", "auto label = tr(\"Open\");", "return total + offset;"}, 0.08, "heb", 13}),
    [](const auto& info) { return std::string(info.param.name); });

// Code whose comments and strings are Japanese, its identifiers words Spanish has among its
// commonest ("las", "los", "con", "para"): the strings and comments come out in Japanese, wherever
// they stand on a line, and no other Latin language than the user's reads the page. (Taken for a
// Spanish page, it was read in Spanish throughout, and English read the strings among code surely
// as Latin garbage.)
TEST(TesseractRecognizer, CodeWithCommentsInAnotherScriptIsReadInThatScriptAndTheUsersLanguages) {
    const QStringList lines{"if (las.isEmpty() && los > 70) {", "// 不正な型修飾子です。", "auto con = tr(\"関数一覧\");",
                            "return para;", "auto del = tr(\"標準を使う\");", "// スーパーユーザーである必要があります。",
                            "los->el(con, 551);", "auto las = tr(\"激しい凍った雨\");"};
    const QImage image = renderLines(lines, "Noto Sans Mono CJK JP", 20);
    const std::string text = recognizer().recognizeBlocking(image);
    const std::string readIn = "+" + recognizer().languageCodes() + "+";
    EXPECT_LT(characterErrorRate(lines.join("\n").toStdString(), text), 0.08) << "read in " << readIn << ":\n" << text;
    EXPECT_NE(readIn.find("+jpn+"), std::string::npos) << readIn;
    EXPECT_EQ(readIn.find("+spa+"), std::string::npos) << readIn;
}

// A selection mixing scripts line by line, at 1.5 times 12 px, as one capture: each line comes out in
// its own script, where one language read for the whole page would turn the others to look-alikes.
TEST(TesseractRecognizer, EachLineOfAMixedSelectionIsReadInItsOwnScript) {
    const QStringList lines{"Bitte prüfen Sie die Größe der Änderungen bis Montag.", "Пожалуйста, проверьте отчёт до пятницы.",
                            "请把草稿发给设计团队审阅。", "Send the draft to the design team before noon."};
    const QImage image = renderLines(lines, "Noto Sans CJK SC", 18);
    const std::string text = recognizer().recognizeBlocking(image);
    const QStringList read = QString::fromStdString(text).split('\n');
    ASSERT_EQ(read.size(), lines.size()) << text;
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_LT(characterErrorRate(lines[i].toStdString(), read[i].toStdString()), 0.08) << "line " << i << ": " << read[i].toStdString();
    }
}

// A capture of a dark page at 13 px on a German desktop at 1.5, handed over as the overlay crops
// it (32-bit pixels, their device pixel ratio): German, Russian, Chinese, English, Arabic and
// German lines. The page is read in Russian and the user's languages together, which read the last
// line's "MB" as surely as German does, in Cyrillic look-alikes ("МВ"): the Latin lines keep their
// Latin letters, and the Russian line its Cyrillic ones.
TEST(TesseractRecognizer, TheLatinLinesOfAMixedCaptureOnAGermanDesktopKeepTheirLatinLetters) {
    // The user's own languages follow the locale Qt takes as the process starts: the reading runs
    // in this test's own process started on the German desktop.
    if (qEnvironmentVariable("NUVLO_TEST_READS_ON_THIS_DESKTOP") != QLatin1String("1")) {
        QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES"}) desktop.remove(name);
        desktop.insert("LANG", "de_DE.UTF-8");
        desktop.insert("LANGUAGE", "de_DE:de");
        desktop.insert("NUVLO_TEST_READS_ON_THIS_DESKTOP", "1");
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        child.setProcessEnvironment(desktop);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(child.waitForFinished(180000)) << "the reading on the German desktop did not end";
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    const QString folder = QStringLiteral(NUVLO_SOURCE_DIR "/testdata/recognition/");
    QImage capture(folder + "six-scripts-dark-page-at-1.5.png");
    ASSERT_FALSE(capture.isNull());
    capture = capture.convertToFormat(QImage::Format_RGB32);
    capture.setDevicePixelRatio(1.5);
    QFile truthFile(folder + "six-scripts-dark-page-at-1.5.txt");
    ASSERT_TRUE(truthFile.open(QIODevice::ReadOnly));
    const QStringList truth = QString::fromUtf8(truthFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(truth.size(), 6);

    TesseractRecognizer german;
    const std::string text = nuvlo::testing::runTask(german.recognize(capture), std::chrono::seconds(120));
    const QStringList read = QString::fromStdString(text).split('\n');
    ASSERT_EQ(read.size(), truth.size()) << text;
    const auto cyrillicLetters = [](const QString& line) {
        int count = 0;
        for (const char32_t c : line.toStdU32String()) count += QChar::script(c) == QChar::Script_Cyrillic ? 1 : 0;
        return count;
    };
    for (const int latin : {0, 3, 5}) EXPECT_EQ(cyrillicLetters(read[latin]), 0) << read[latin].toStdString();
    EXPECT_TRUE(read[5].contains(QStringLiteral("12,5 MB"))) << read[5].toStdString();
    EXPECT_LT(characterErrorRate(truth[1].toStdString(), read[1].toStdString()), 0.05) << read[1].toStdString();
    EXPECT_LT(characterErrorRate(truth[2].toStdString(), read[2].toStdString()), 0.05) << read[2].toStdString();
}

// A selection of Spanish, Japanese and English lines read on an English desktop: the page is read
// in Japanese and English together, and the Spanish lines, whose few function words ("se", "un")
// Czech, French and Italian share, are read again in Spanish and keep their accents (sent to
// Czech, or to the three languages ranked first by those words alone, Spanish among none, they
// came out without).
TEST(TesseractRecognizer, TheSpanishLinesOfAMixedSelectionKeepTheirAccents) {
    const QStringList lines{"Depósito de claves de GNOME: agente SSH", "COPYの引用符は単一の1バイト文字でなければなりません",
                            "Static binding for power button.",
                            "respuesta de servidor inválida; se esperaba servicio, se obtuvo un flush packet"};
    // As a desktop at 1.5 draws 16 px text, the Japanese line in a face of its own.
    QImage image(1500, 260, QImage::Format_RGB32);
    image.fill(QColor(252, 252, 252));
    {
        QPainter painter(&image);
        painter.setPen(QColor(20, 20, 20));
        for (int i = 0; i < lines.size(); ++i) {
            QFont font(i == 1 ? "Noto Sans CJK JP" : "Noto Sans");
            font.setPixelSize(24);
            painter.setFont(font);
            painter.drawText(30, 54 + 56 * i, lines[i]);
        }
    }
    const std::string text = recognizer().recognizeBlocking(image);
    const QStringList read = QString::fromStdString(text).split('\n');
    ASSERT_EQ(read.size(), lines.size()) << text;
    for (const int spanish : {0, 3}) {
        EXPECT_EQ(read[spanish].toStdString(), lines[spanish].toStdString()) << "read in " << recognizer().languageCodes();
    }
    EXPECT_LT(characterErrorRate(lines.join("\n").toStdString(), text), 0.05) << text;
}

// A selection of Vietnamese, Thai and English lines, in a serif face as a desktop at 1.5 draws
// 16 px text, read on an English desktop: each line comes out in its own script, and the
// Vietnamese ones keep their marks. A Vietnamese label without any of the commonest words, on a
// page whose English lines name it English, was taken for an English label and lost its marks.
// (Drawn otherwise, a Vietnamese line read unsurely in English was shown to the script detection
// beside the Thai lines, named Thai with them, and read surely enough as Thai letters and digits.)
TEST(TesseractRecognizer, TheVietnameseLinesOfASelectionWithThaiKeepTheirMarks) {
    const QStringList lines{"Gặp lỗi khi đổi tên nhánh",     "เซนต์คิตส์และเนวิส",
                            "This module lets you choose the global look and feel.",
                            "có cờ nhảy, mà không thấy .f", "หลวงพระบาง",
                            "invalid context length argument", "Đang định vị",
                            "วิเซเลีย"};
    QImage image(1500, 348, QImage::Format_RGB32);
    image.fill(QColor(252, 252, 252));
    {
        QPainter painter(&image);
        painter.setPen(QColor(20, 20, 20));
        painter.scale(1.5, 1.5);
        for (int i = 0; i < lines.size(); ++i) {
            // The Thai lines in the serif face of Thai.
            QFont font(i % 3 == 1 || i == 7 ? "Noto Serif Thai" : "Noto Serif");
            font.setPixelSize(16);
            painter.setFont(font);
            painter.drawText(QRectF(20, 12 + 26 * i, 960, 26), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
        }
    }
    const auto reader = recognizerOnDesktop("C.UTF-8");
    const std::string text = reader->recognizeBlocking(image);
    const QStringList read = QString::fromStdString(text).split('\n');
    ASSERT_EQ(read.size(), lines.size()) << text;
    for (const int vietnamese : {0, 3, 6}) {
        EXPECT_EQ(read[vietnamese].toStdString(), lines[vietnamese].toStdString()) << "read in " << reader->languageCodes();
    }
    EXPECT_LT(characterErrorRate(lines.join("\n").toStdString(), text), 0.03) << text;
}

// The same selection as a German desktop at 1.5 captures it (1100 x 180 points of a window, its
// lines at 18 px), and shrunk to 70 %, where the layout takes the German line's first word for a
// picture: no line loses words, whatever the layout makes of them.
TEST(TesseractRecognizer, NoLineOfAMixedSelectionLosesItsWords) {
    const QStringList lines{"Bitte prüfen Sie die Größe der Änderungen bis Montag.", "Пожалуйста, проверьте отчёт до пятницы.",
                            "请把草稿发给设计团队审阅。", "Send the draft to the design team before noon."};
    QImage window(1100, 180, QImage::Format_RGB32);
    window.fill(Qt::white);
    {
        QPainter painter(&window);
        QFont font("Noto Sans CJK SC");
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i) painter.drawText(40, 36 * (i + 1), lines[i]);
    }
    // The selection leaves 20 points of the window's left and 10 of its top out.
    const QImage selection = window.copy(20, 10, 1060, 160);
    const auto german = recognizerOnDesktop("de_DE.UTF-8", "de_DE:de");
    for (const int percent : {100, 70}) {
        const QImage image = selection.scaled(selection.width() * percent / 100, selection.height() * percent / 100,
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const std::string text = german->recognizeBlocking(image);
        const QStringList read = QString::fromStdString(text).split('\n');
        ASSERT_EQ(read.size(), lines.size()) << "at " << percent << " %:\n" << text;
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_LT(characterErrorRate(lines[i].toStdString(), read[i].toStdString()), 0.08)
                << "at " << percent << " %, line " << i << ": " << read[i].toStdString();
        }
    }
}

// A selection of German, Russian, Chinese and English lines, drawn as a desktop at 1.5 draws 16 px
// text, read on a German desktop: the page is read again in Russian and the user's languages
// together, which read the first line's "um ein" as "um ет", less surely than German alone had
// read it while the sample was taken. The German and English lines come out as German read them.
TEST(TesseractRecognizer, TheUsersLinesOfAMixedSelectionKeepTheirSureReading) {
    const QStringList lines{"Authentifizierung ist erforderlich, um ein logisches Volumen zu erstellen",
                            "Параметры OUT определяют другой тип строки.",
                            "启用此项时，聚焦操作将仅限于活动屏幕",
                            "Update only older files in archive.",
                            "Steuerung der Wiedergabe mittels der playbin-Eigenschaft »flags«",
                            "недетерминированные правила сортировки не поддерживаются данным провайдером",
                            "日期首部和主区域之间的空间",
                            "Name of icon theme to use"};
    QImage image(1500, 348, QImage::Format_RGB32);
    image.fill(QColor(252, 252, 252));
    {
        QPainter painter(&image);
        painter.setPen(QColor(28, 28, 32));
        painter.scale(1.5, 1.5);
        QFont font;
        font.setFamilies({"Liberation Sans", "Noto Sans CJK SC"});
        font.setPixelSize(16);
        painter.setFont(font);
        for (int i = 0; i < lines.size(); ++i) {
            painter.drawText(QRectF(20, 12 + 26 * i, 960, 26), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
        }
    }
    const auto german = recognizerOnDesktop("de_DE.UTF-8", "de_DE:de");
    const std::string text = german->recognizeBlocking(image);
    const QStringList read = QString::fromStdString(text).split('\n');
    ASSERT_EQ(read.size(), lines.size()) << text;
    for (const int latin : {0, 3, 4, 7}) EXPECT_EQ(read[latin].toStdString(), lines[latin].toStdString()) << "read in " << german->languageCodes();
}

// A selection of a browser page at 1.5 on a German desktop (13 px German, Russian, Chinese and
// English lines, an 11 px German one, a 16 px Russian one): the page is read in Russian and the
// user's languages together, which read the English line's "pull" as "ри!", as surely as German
// had read it right (and "pull", no German word, counted against German's reading). Each line
// comes out in its own script, the Latin ones without a Cyrillic letter.
TEST(TesseractRecognizer, TheLatinWordsOfABrowserSelectionOnAGermanDesktopStayLatin) {
    const QString folder = QStringLiteral(NUVLO_SOURCE_DIR "/testdata/recognition/");
    const QImage capture(folder + "german-russian-chinese-english-selection-at-1.5.png");
    ASSERT_FALSE(capture.isNull());
    QFile truthFile(folder + "german-russian-chinese-english-selection-at-1.5.txt");
    ASSERT_TRUE(truthFile.open(QIODevice::ReadOnly));
    const QStringList truth = QString::fromUtf8(truthFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(truth.size(), 6);

    const auto german = recognizerOnDesktop("de_DE.UTF-8", "de_DE:de");
    const std::string text = german->recognizeBlocking(capture.convertToFormat(QImage::Format_RGB32));
    const QStringList read = QString::fromStdString(text).split('\n');
    ASSERT_EQ(read.size(), truth.size()) << text;
    for (const int latin : {0, 3, 4}) {
        for (const char32_t c : read[latin].toStdU32String()) {
            EXPECT_NE(QChar::script(c), QChar::Script_Cyrillic) << read[latin].toStdString();
        }
    }
    EXPECT_TRUE(read[3].contains(QStringLiteral("the pull request"))) << read[3].toStdString();
    for (int i = 0; i < truth.size(); ++i) {
        EXPECT_LT(characterErrorRate(truth[i].toStdString(), read[i].toStdString()), 0.05) << "line " << i << ": " << read[i].toStdString();
    }
}

// Latin words among lines of another script, as a desktop at 1.5 shows 13 px text (20 px): each
// comes out in Latin letters. On a German desktop, "MB" on the German line below a Russian one was
// read by the engine of Russian and the user's languages as Cyrillic look-alikes ("МВ"); on a
// Hebrew desktop, the English line's commonest words named the page English, which read it again
// throughout, and the Hebrew line's "MB" was then read in Hebrew alone ("8!\\").
TEST(TesseractRecognizer, LatinWordsBesideAnotherScriptComeOutInLatinLetters) {
    struct Selection {
        const char* lang;
        const char* language;
        QStringList lines;
        QColor ink, paper;
        int pixelSize;
    };
    const Selection selections[] = {
        {"de_DE.UTF-8", "de_DE:de",
         {"Die Einstellungen wurden gespeichert, aber der Dienst muss neu gestartet werden.",
          "Не удалось открыть файл: доступ запрещён (код 13).", "无法连接到服务器，请检查网络设置后重试。",
          "The build finished in 3 min 12 s with 2 warnings.", "Größe der Datei: 12,5 MB — Übertragung läuft…"},
         QColor(221, 221, 221), QColor(30, 30, 30), 20},
        {"he_IL.UTF-8", nullptr,
         {"ההגדרות נשמרו, אבל יש להפעיל מחדש את השירות.", "The build finished in 3 min 12 s with 2 warnings.",
          "גודל הקובץ: 12,5 MB — ההעברה נמשכת…"},
         QColor(34, 34, 34), Qt::white, 21},
    };
    for (const Selection& selection : selections) {
        QImage image(1200, 30 * (selection.lines.size() + 1), QImage::Format_RGB32);
        image.fill(selection.paper);
        {
            QPainter painter(&image);
            QFont font("Noto Sans");
            font.setPixelSize(selection.pixelSize);
            painter.setFont(font);
            painter.setPen(selection.ink);
            for (int i = 0; i < selection.lines.size(); ++i) {
                painter.drawText(QRectF(20, 15 + 30 * i, 1160, 30), Qt::AlignVCenter | Qt::AlignLeft, selection.lines[i]);
            }
        }
        const auto reader = recognizerOnDesktop(selection.lang, selection.language);
        const std::string text = reader->recognizeBlocking(image);
        EXPECT_NE(text.find("MB"), std::string::npos) << "on " << selection.lang << ":\n" << text;
        // As the line reads: "…" is "...", and the marks of direction around a Latin word in a
        // Hebrew line show nothing.
        const auto plain = [](QString line) {
            line = line.normalized(QString::NormalizationForm_KC);
            line.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
            return line.toStdString();
        };
        for (const QString& line : selection.lines) {
            double closest = 1;
            for (const QString& read : QString::fromStdString(text).split('\n')) {
                closest = std::min(closest, characterErrorRate(plain(line), plain(read)));
            }
            EXPECT_LT(closest, 0.1) << line.toStdString() << " on " << selection.lang << ":\n" << text;
        }
    }
}

// A German page of sentences and labels, many of whose compound words no dictionary knows: on a
// German desktop as on an English one it is read in German, and no line in a Latin language the
// page's words do not point to (the desktop's two languages taken for one name, every sentence
// with a German function word went to some other Latin language, and the labels to three more).
TEST(TesseractRecognizer, APageOfTheDesktopsLatinLanguageIsReadInItAlone) {
    const QStringList lines{"Zertifizierungsstelle", "Ungültiger Zeilenindex", "Digitale Bildstabilisierung", "Hilfeoptionen anzeigen",
                            "Versuchte Zuweisung zu etwas, das keine Variable ist. Die Datei wird umbenannt.",
                            "Abfragen der Datei mit fstat fehlgeschlagen, Schlüsselverwendungsverletzung im Zertifikat.",
                            "Kein registrierter Dateityp, die Kontrolldatei enthält ungültige Positionen.",
                            "Abstand zwischen Ausklapppfeil und Beschriftung, Argumente sind nicht erlaubt."};
    const QImage image = renderLines(lines, "Noto Sans", 14);
    for (const char* desktop : {"de_DE.UTF-8", "C.UTF-8"}) {
        const auto reader = recognizerOnDesktop(desktop);
        const std::string text = reader->recognizeBlocking(image);
        EXPECT_LT(characterErrorRate(lines.join("\n").toStdString(), text), 0.03) << desktop << ":\n" << text;
        for (const auto& code : nuvlo::capture::LanguageCodes::split(reader->languageCodes())) {
            EXPECT_TRUE(code == "deu" || code == "eng") << desktop << ": read in " << reader->languageCodes();
        }
    }
}

// Czech labels on an English desktop: their words are not English, and the only short word among
// them, "o", is Portuguese as well, which named the page Portuguese, whose data has no "ř", "ě" or
// "ů", and kept the lines that hold it in Portuguese. A few lines read in each Latin language, the
// likeliest first, name Czech, and the labels keep their letters.
TEST(TesseractRecognizer, LabelsOfFewCommonWordsAreReadInTheLanguageThatReadsThemBest) {
    const QStringList lines{"Oznámení o uzavření", "Informace o účtu", "Záznam o chybě přehrávače", "Zpráva o stavu tiskárny",
                            "Šířka ukazovátka", "Vzdálené přeháňky", "Operační režim", "Zřizovatelův dědictví"};
    const QImage image = renderLines(lines, "Noto Sans", 13);
    const auto reader = recognizerOnDesktop("C.UTF-8");
    const std::string text = reader->recognizeBlocking(image);
    EXPECT_LT(characterErrorRate(lines.join("\n").toStdString(), text), 0.02) << "read in " << reader->languageCodes() << ":\n" << text;
    EXPECT_TRUE(nuvlo::capture::LanguageCodes::isListed(reader->languageCodes(), "ces")) << "read in " << reader->languageCodes();
}

// A Vietnamese document window at 16 px, a sidebar of labels beside paragraphs in a monospaced
// face, read on an English desktop. Read in English, the sample holds one of Vietnamese's commonest
// words ("của"; the other line that has it is cut from the count at its "fnmatch()") and one of
// Portuguese's (the "đa" of a name, read without its stroke): the tie went to Portuguese, the first
// of the two installed, which read the lines it was sure of without their marks (9 % errors). The
// letters ("nh", "ng", "-anh") tell Vietnamese, and the page keeps its marks.
TEST(TesseractRecognizer, AVietnamesePageWhoseWordsTieWithAnotherLanguagesKeepsItsMarks) {
    const QStringList labels{"phím-âm-nhạc", "Hà Nội",   "Bạch kim", "Thời hiệu:", "tổng kB",  "rất mạnh", "Rou-an-đa", "KHO-LƯU", "Tiếng Cue-chu-a",
                             "Đô-la Na-mi-bi-a", "đính kèm", "Xong", "Chữ Osman", "RGB đứng", "Esc", "Ngày 28", "Tiếng Mantơ"};
    // Each paragraph line, and where its middle stands.
    const std::vector<std::pair<QString, int>> paragraphs{
        {"Không đọc được dữ liệu từ tiến trình con đầu lỗi tiêu chuẩn chế độ tự động", 83},
        {"Thanh trạng thái có móc thay đổi kích thước của cấp đầu hay không đặt nhánh theo dõi mặc định thành", 149},
        {"master Ghi tên của các từ khóa đã chọn Không thể phân giải tên máy phục vụ.", 179},
        {"độ lệch sai Trọng lực bên trái", 245},
        {"Độ rộng lập bảng tràn định vị lại mẩu phủ Bấm để nhắm (ưu tiên chuột)", 311},
        {"Tiếng H'Mong; Mông thất bại kiểm tra đầu vào của thư viện fnmatch(). Đồng Pê-sô U-ru-guay Trạng thái", 377},
        {"thoát là số 0 nếu thành công, số 1 nếu có xung đột nào và số 2 nếu gặp lỗi. Khoảng cách giữa các", 407},
        {"phần tử chính của vùng hộp thoại chính", 437}};
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor(252, 252, 252));
    QStringList truth = QStringList{"Đọc"} + labels;
    {
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 1280, 36), QColor(232, 232, 238));
        painter.fillRect(QRect(0, 36, 240, 764), QColor(243, 243, 247));
        painter.setPen(QColor(30, 30, 30));
        QFont sans("Noto Sans");
        sans.setPixelSize(16);
        painter.setFont(sans);
        painter.drawText(QRectF(16, 3, 200, 30), Qt::AlignLeft | Qt::AlignVCenter, truth.front());
        for (int i = 0; i < labels.size(); ++i) painter.drawText(QRectF(20, 59 + 43 * i, 210, 30), Qt::AlignLeft | Qt::AlignVCenter, labels[i]);
        QFont mono("Noto Sans Mono");
        mono.setPixelSize(16);
        painter.setFont(mono);
        for (const auto& [line, middle] : paragraphs) {
            painter.drawText(QRectF(280, middle - 15, 990, 30), Qt::AlignLeft | Qt::AlignVCenter, line);
            truth.push_back(line);
        }
    }
    const auto reader = recognizerOnDesktop("C.UTF-8");
    const std::string text = reader->recognizeBlocking(image);
    EXPECT_LT(characterErrorRate(truth.join("\n").toStdString(), text), 0.02) << "read in " << reader->languageCodes() << ":\n" << text;
    EXPECT_FALSE(nuvlo::capture::LanguageCodes::isListed(reader->languageCodes(), "por")) << "read in " << reader->languageCodes();
}

// A selection mixing scripts line by line, drawn in a face of Chinese characters at the sizes a
// desktop at 1.5 draws 13 to 16 px text: the script detection, shown the Chinese line alone,
// names no script, and the line comes out in Chinese, where a trial of the joined scripts let
// Thai, Hebrew or Arabic read it.
TEST(TesseractRecognizer, AChineseLineTheDetectionDoesNotNameComesOutInChinese) {
    const QStringList lines{"Der Text der Kind-Beschriftung", "Невозможно создать резервную копию.", "此标记是否会影响下划线颜色",
                            "Failed to open command file for reading"};
    for (const int pixelSize : {19, 22, 24}) {
        QImage image(1000, 172, QImage::Format_RGB32);
        image.fill(QColor(252, 252, 252));
        {
            QPainter painter(&image);
            QFont font("Noto Sans CJK SC");
            font.setPixelSize(pixelSize);
            painter.setFont(font);
            painter.setPen(QColor(20, 20, 20));
            for (int i = 0; i < lines.size(); ++i) painter.drawText(20, 37 + 36 * i, lines[i]);
        }
        const std::string text = recognizer().recognizeBlocking(image);
        const QStringList read = QString::fromStdString(text).split('\n');
        ASSERT_EQ(read.size(), lines.size()) << "at " << pixelSize << " px:\n" << text;
        EXPECT_LT(characterErrorRate(lines[2].toStdString(), read[2].toStdString()), 0.1) << "at " << pixelSize << " px: " << read[2].toStdString();
    }
}

// A chat drawn light on dark at 13 px, in Chinese characters, on a desktop whose languages are
// Latin ones: its messages in bubbles of two shades, a sender's name over some at 11 px. The
// user's languages read every line unsurely, and the script detection, shown those lines, named
// them Latin, surely: the chat came out in Latin capitals. Traditional and simplified, each comes
// out in its own characters.
TEST(TesseractRecognizer, ADarkChatOfSmallChineseComesOutInChinese) {
    struct Chat {
        const char* family;
        QStringList names;
        QStringList messages;
        const char* readIn;
    };
    for (const Chat& chat : std::vector<Chat>{
             {"Noto Sans CJK TC",
              {"波羅的語系", "印歐語系", "愛因荷芬"},
              {"在選項 -fo 之後沒有檔名。", "無效的延伸特性名稱", "不要輸出複製進度", "英語 (麥金塔)", "加在元件上下的空間，單位為像素",
               "無法寫入回應結尾封包"},
              "chi_tra"},
             {"Noto Sans CJK SC",
              {"波罗的语系", "印欧语系", "爱因荷芬"},
              {"在选项 -fo 之后没有文件名。", "无效的扩展特性名称", "不要输出复制进度", "英语 (麦金塔)", "加在组件上下的空间，单位为像素",
               "无法写入响应结尾封包"},
              "chi_sim"},
         }) {
        QImage image(900, 560, QImage::Format_RGB32);
        image.fill(QColor(30, 31, 36));
        QStringList expected;
        {
            QPainter painter(&image);
            QFont body(chat.family), small(chat.family);
            body.setPixelSize(13);
            small.setPixelSize(11);
            const QFontMetrics metrics(body);
            int y = 24;
            for (int i = 0; i < chat.messages.size(); ++i) {
                // Theirs on the left under the sender's name, mine on the right.
                const bool mine = i % 2 == 1;
                const int width = metrics.horizontalAdvance(chat.messages[i]) + 22;
                const int x = mine ? 880 - width : 20;
                if (!mine) {
                    painter.setFont(small);
                    painter.setPen(QColor(150, 152, 158));
                    painter.drawText(x + 9, y + 12, chat.names[i / 2]);
                    expected << chat.names[i / 2];
                    y += 18;
                }
                painter.fillRect(x, y, width, 36, mine ? QColor(40, 66, 110) : QColor(50, 52, 58));
                painter.setFont(body);
                painter.setPen(QColor(228, 228, 230));
                painter.drawText(x + 9, y + 23, chat.messages[i]);
                expected << chat.messages[i];
                y += 36 + 26;
            }
        }
        const std::string text = recognizer().recognizeBlocking(image);
        const std::string readIn = "+" + recognizer().languageCodes() + "+";
        // The layout reads the bubbles on the left before those on the right: each line drawn is
        // matched with the line read closest to it.
        const QStringList read = QString::fromStdString(text).split('\n');
        double errors = 0;
        qsizetype characters = 0;
        for (const QString& line : expected) {
            double closest = 1;
            for (const QString& candidate : read) closest = std::min(closest, characterErrorRate(line.toStdString(), candidate.toStdString()));
            errors += closest * static_cast<double>(line.size());
            characters += line.size();
        }
        EXPECT_LT(errors / static_cast<double>(characters), 0.1) << chat.family << " read in " << readIn << ":\n" << text;
        EXPECT_NE(readIn.find(std::string("+") + chat.readIn + "+"), std::string::npos) << chat.family << ": " << readIn;
    }
}

// A dense page of 11 px Greek, its widest lines stacked and shown to the script detection as a
// reading shows them to decide the page's script: Greek. Shown fewer shapes, the detection took
// some of these pages for upside down, and named them Thai, Cyrillic, Latin or Fraktur, as their
// shapes read turned (the page was then read in Thai throughout before its lines went to Greek).
// Each case lays the same sentences out a few to a line, from another one on.
TEST(RecognitionEngines, TheScriptDetectionNamesADensePageOfSmallGreekGreek) {
    const QStringList sentences{
        "Η συνάντηση μεταφέρθηκε για την Πέμπτη στις δέκα και μισή το πρωί.",
        "Παρακαλούμε ελέγξτε την αναφορά πριν από την Παρασκευή και στείλτε την.",
        "Το τιμολόγιο εξοφλήθηκε στις τρεις Μαρτίου, ευχαριστούμε για τη βοήθεια.",
        "Οι αλλαγές αποθηκεύτηκαν, παρακαλώ ελέγξτε το μέγεθος του αρχείου σας.",
        "Δεν είναι δυνατό το άνοιγμα του αρχείου, επειδή χρησιμοποιείται από άλλο πρόγραμμα.",
        "Η ενημέρωση του συστήματος θα ξεκινήσει αυτόματα μετά την επανεκκίνηση.",
        "Επιλέξτε τον φάκελο όπου θέλετε να αποθηκευτούν τα αντίγραφα ασφαλείας.",
        "Ο κωδικός πρόσβασης πρέπει να περιέχει τουλάχιστον οκτώ χαρακτήρες.",
        "Η σύνδεση με τον διακομιστή χάθηκε, γίνεται νέα προσπάθεια σε λίγα δευτερόλεπτα.",
        "Τα έγγραφα που επιλέξατε θα μετακινηθούν στον κάδο ανακύκλωσης οριστικά.",
        "Μπορείτε να αλλάξετε τη γλώσσα της εφαρμογής από τις ρυθμίσεις εμφάνισης.",
        "Η εκτύπωση ακυρώθηκε επειδή ο εκτυπωτής δεν ανταποκρίνεται στην εντολή.",
        "Όλες οι ειδοποιήσεις θα εμφανίζονται στη γωνία της οθόνης για πέντε λεπτά.",
        "Το μήνυμα στάλθηκε σε όλους τους συμμετέχοντες της ομάδας σχεδιασμού.",
        "Η άδεια χρήσης λήγει σε δεκαπέντε ημέρες, παρακαλούμε ανανεώστε την έγκαιρα.",
        "Δεν βρέθηκαν αποτελέσματα για την αναζήτησή σας, δοκιμάστε άλλες λέξεις.",
        "Η αποθήκευση απέτυχε γιατί ο δίσκος είναι πλήρης, ελευθερώστε χώρο.",
        "Ο λογαριασμός σας κλειδώθηκε προσωρινά μετά από πολλές λανθασμένες προσπάθειες.",
    };
    struct Page {
        int sentencesALine;
        int first;
    };
    constexpr int kPixelSize = 11;
    for (const Page page : {Page{3, 2}, Page{3, 10}, Page{3, 15}, Page{2, 7}}) {
        QStringList lines;
        for (int k = 0; k < sentences.size(); k += page.sentencesALine) {
            QStringList line;
            for (int j = 0; j < page.sentencesALine; ++j) line << sentences[(page.first + k + j) % sentences.size()];
            lines << line.join(' ');
        }
        QImage image(kPixelSize * 40 * page.sentencesALine, kPixelSize * 2 * (static_cast<int>(lines.size()) + 1), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QFont font("Noto Sans");
            font.setPixelSize(kPixelSize);
            painter.setFont(font);
            painter.setPen(Qt::black);
            for (int i = 0; i < lines.size(); ++i) painter.drawText(kPixelSize, kPixelSize * 2 * (i + 1), lines[i]);
        }
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        RecognitionEngines engines;
        engines.installed = {"eng", "ell", RecognitionEngines::kScriptDetection};
        const std::vector<LineBox> boxes = engines.layoutIn(gray, "eng");
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(lines.size())) << page.sentencesALine << " a line from " << page.first;
        const std::vector<std::size_t> shown = LineLayout::repeatedForDetection(LineLayout::spreadWidest(boxes, 6));
        EXPECT_EQ(engines.detectScript(LineLayout::stacked(gray, boxes, shown), LineLayout::meanHeight(boxes, shown)), "Greek")
            << page.sentencesALine << " sentences a line from " << page.first;
    }
}

// A Korean page is read on the lines the Latin reader's layout found, not laid out again in
// Korean: that stands only while Korean's data lays a page out line for line as English's does.
// Each case is a page of another shape: sentences, and a dense table of short cells, small and
// larger, light and dark.
TEST(RecognitionEngines, KoreanDataLaysAKoreanPageOutAsEnglishDataDoes) {
    const QStringList words{"오른쪽 경계", "칠레 본토",  "주식회사 어딘가", "도미니카",    "페이지 탭", "바하마 연방", "방 번호",
                            "총 부하",     "2019-01-25", "가로 조정",       "약간 확장됨", "보리차",    "883.78",      "받는 사람:"};
    const QStringList sentences{"회의가 목요일 오전 열 시 반으로 변경되었습니다.", "초안을 디자인 팀에 보내 검토를 받으세요.",
                                "청구서는 삼월 삼일에 지급되었습니다.", "변경 사항이 저장되었습니다. 파일 크기를 확인하세요.",
                                "다른 프로그램이 사용 중이므로 파일을 열 수 없습니다."};
    struct Page {
        const char* name;
        int pixelSize;
        int columns;  // 0: one sentence a line
        bool dark;
    };
    for (const Page page : {Page{"sentences", 14, 0, false}, Page{"sentences", 11, 0, true}, Page{"table", 11, 4, false},
                            Page{"table", 16, 3, true}}) {
        const QColor ink = page.dark ? QColor(220, 220, 220) : QColor(Qt::black);
        const QColor paper = page.dark ? QColor(30, 30, 30) : QColor(Qt::white);
        QImage image;
        if (page.columns == 0) {
            image = renderLines(sentences, "Noto Sans CJK KR", page.pixelSize, ink, paper);
        } else {
            const int rows = 12, cellWidth = page.pixelSize * 9, rowHeight = page.pixelSize * 2;
            image = QImage(cellWidth * page.columns + page.pixelSize * 2, rowHeight * (rows + 1), QImage::Format_RGB32);
            image.fill(paper);
            QPainter painter(&image);
            QFont font("Noto Sans CJK KR");
            font.setPixelSize(page.pixelSize);
            painter.setFont(font);
            painter.setPen(ink);
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < page.columns; ++column) {
                    painter.drawText(page.pixelSize + column * cellWidth, rowHeight * (row + 1),
                                     words[(row * page.columns + column) % words.size()]);
                }
            }
        }
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        RecognitionEngines engines;
        engines.installed = {"eng", "kor"};
        const std::vector<LineBox> english = engines.layoutIn(gray, "eng");
        const std::vector<LineBox> korean = engines.layoutIn(gray, "kor");
        ASSERT_FALSE(english.empty()) << page.name << " " << page.pixelSize;
        ASSERT_EQ(english.size(), korean.size()) << page.name << " " << page.pixelSize;
        for (std::size_t i = 0; i < english.size(); ++i) {
            EXPECT_EQ(std::tie(english[i].left, english[i].top, english[i].width, english[i].height, english[i].textHeight),
                      std::tie(korean[i].left, korean[i].top, korean[i].width, korean[i].height, korean[i].textHeight))
                << page.name << " " << page.pixelSize << " line " << i;
        }
    }
}

// A table of `rows` rows of `columns` short cells each, one under the other as a dense screen
// sets them.
QImage renderTable(int rows, int columns, int pixelSize, QColor ink = Qt::black, QColor paper = Qt::white) {
    const QStringList words{"Kyiv",    "Lviv",   "Odesa",  "Dnipro", "Kharkiv", "Poltava", "Sumy",   "Rivne",
                            "Uzhhorod", "Chernihiv", "Lutsk", "Ternopil", "Vinnytsia", "Zhytomyr", "Kherson", "Mykolaiv"};
    const int cellWidth = pixelSize * 10, rowHeight = pixelSize * 2;
    QImage image(cellWidth * columns + pixelSize * 2, rowHeight * (rows + 1), QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    QFont font("Noto Sans");
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(ink);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            painter.drawText(pixelSize + column * cellWidth, rowHeight * (row + 1), words[(row * columns + column) % words.size()]);
        }
    }
    return image;
}

// Whether a page is dense enough to be laid out without Tesseract's table search is told from its
// runs of ink before any layout: a document's lines, a table's cells, each one run.
TEST(LineLayout, InkRunsCountTheLinesAndCellsOfAPage) {
    const QStringList sentences{"Meeting moved to Thursday at 10:30.", "Invoice 4721 was paid on March 3rd.",
                                "Send the draft to the design team.", "The build finished with 2 warnings."};
    struct Case {
        const char* name;
        QImage image;
        int runs;
    };
    const Case cases[] = {
        {"four sentences", renderLines(sentences, "Noto Sans", 13), 4},
        {"four sentences, dark", renderLines(sentences, "Noto Sans", 11, QColor(220, 220, 220), QColor(30, 30, 30)), 4},
        {"a table of 12 by 5", renderTable(12, 5, 13), 60},
        {"a table of 20 by 3, dark", renderTable(20, 3, 16, QColor(220, 220, 220), QColor(30, 30, 30)), 60},
    };
    for (const Case& c : cases) EXPECT_EQ(LineLayout::inkRuns(c.image.convertToFormat(QImage::Format_Grayscale8)), c.runs) << c.name;
}

// A dense page is laid out without Tesseract's search for tables (on a dense table it was most of
// the layout's time, before any line is read): that stands only while the layout finds a table's
// cells as the same lines without it.
TEST(RecognitionEngines, ADenseTableIsLaidOutInTheSameLinesWithoutTheTableSearch) {
    for (const auto& [rows, columns, pixelSize] : {std::tuple{12, 5, 13}, std::tuple{24, 4, 11}, std::tuple{16, 6, 16}}) {
        const QImage gray = renderTable(rows, columns, pixelSize).convertToFormat(QImage::Format_Grayscale8);
        RecognitionEngines engines;
        engines.installed = {"eng"};
        const std::vector<LineBox> searched = engines.layoutIn(gray, "eng", false, false, true);
        const std::vector<LineBox> unsearched = engines.layoutIn(gray, "eng", false, false, false);
        ASSERT_EQ(searched.size(), static_cast<std::size_t>(rows * columns)) << rows << "x" << columns << " at " << pixelSize;
        EXPECT_EQ(searched, unsearched) << rows << "x" << columns << " at " << pixelSize;
    }
}

// On a desktop of a language of another script than Latin, the page is read first in an engine of
// that language and English; Tesseract reads every line in the engine's first language, and again
// in the other where any word of it reads doubtfully. With English first, every line of a page in
// the desktop's own script was read twice; the desktop's language leads.
TEST(TesseractRecognizer, APageOfTheDesktopsOwnScriptIsReadInItsLanguageFirst) {
    const QStringList lines{"Не вдалося відкрити файл: доступ заборонено.", "Зміни збережено, але службу треба перезапустити.",
                            "Розмір файлу: 12,5 МБ, передавання триває.", "Оберіть теку, до якої слід зберегти звіт."};
    const auto reader = recognizerOnDesktop("uk_UA.UTF-8");
    const std::string text = reader->recognizeBlocking(renderLines(lines, "Noto Sans", 14));
    EXPECT_LT(characterErrorRate(lines.join("\n").toStdString(), text), 0.03) << text;
    const std::vector<std::string> codes = nuvlo::capture::LanguageCodes::split(reader->languageCodes());
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), "ukr") << "read in " << reader->languageCodes();
}

// A sidebar's labels beside a page's lines, the two columns' lines at heights of their own, so
// that a label overlaps a little the line beside it: each label and each line is read on its own
// (laid out as one line across the gutter, the two came out as garbage, or the label was lost).
TEST(TesseractRecognizer, ASidebarBesideLinesAtOtherHeightsIsReadLineByLine) {
    struct Case {
        const char* name;
        const char* labelFamily;
        const char* lineFamily;
        int pixelSize;
        QStringList labels, lines;
        double bound;
    };
    const std::vector<Case> cases{
        {"Latin", "Noto Sans", "DejaVu Sans Mono", 16, {"Dolgu Matlığı:", "Emin misiniz?", "Veri biçimi:"},
         {"Biçimsel Takım 13 Seçili satırı sürüklendiğinde taşı", "Bu yazılım için gerekli ögeler ayarlanmadı.", "Kuzey"}, 0.06},
        {"Chinese", "Noto Sans CJK SC", "Noto Sans CJK SC", 16, {"无法计算摘要", "加兹尼省", "正在废弃"},
         {"软件包缓存区是空的彻底销毁已删除的消息", "不要替换比归档中副本更新的已存在的文件", "没有该源"}, 0.08},
    };
    for (const Case& c : cases) {
        const int row = c.pixelSize * 3;
        QImage image(c.pixelSize * 70, row * (static_cast<int>(c.lines.size()) + 1), QImage::Format_RGB32);
        image.fill(Qt::white);
        QStringList expected;
        {
            QPainter painter(&image);
            painter.fillRect(0, 0, c.pixelSize * 22, image.height(), QColor(240, 240, 243));
            QFont labelFont(c.labelFamily), lineFont(c.lineFamily);
            labelFont.setPixelSize(c.pixelSize);
            lineFont.setPixelSize(c.pixelSize);
            painter.setPen(QColor(60, 60, 60));
            for (int i = 0; i < c.lines.size(); ++i) {
                // The label's baseline two thirds of a line below its neighbour's.
                painter.setFont(labelFont);
                painter.drawText(c.pixelSize * 2, row * (i + 1) + c.pixelSize * 2 / 3, c.labels[i]);
                painter.setFont(lineFont);
                painter.drawText(c.pixelSize * 26, row * (i + 1), c.lines[i]);
                expected << c.labels[i] << c.lines[i];
            }
        }
        const std::string text = recognizer().recognizeBlocking(image);
        EXPECT_LT(characterErrorRate(expected.join('\n').toStdString(), text), c.bound) << c.name << ":\n" << text;
    }
}

// A dark table of short Hindi words, figures and dates at 16 px, as a desktop draws it: every cell
// comes out, however its script is named. (Named Japanese, the page was laid out again as Japanese
// is, which took most of the cells for noise: a Hindi word or two and the dates were all that was
// left of it.)
TEST(TesseractRecognizer, EveryCellOfADarkHindiTableComesOut) {
    const std::vector<QStringList> rows{{"सियरा विस्टा", "होंडो", "लुवेरने", "श्रेणी सूची"},
                                        {"बन्द (टर्मि)", "रोज़", "204.95", "2020-02-27"},
                                        {"पहुँच अनुमतियाँ", "पीडबॉडी", "615.33", "2026-09-13"},
                                        {"गुआनजो", "दफ़ना", "249.81", "2017-02-12"},
                                        {"एक्ज़ीक्यूटिव", "आइंस्टाइन", "688.19", "2023-08-25"}};
    const int columns[] = {24, 410, 605, 798};
    QImage image(1000, 520, QImage::Format_RGB32);
    image.fill(QColor(30, 31, 36));
    QStringList cells;
    {
        QPainter painter(&image);
        QFont font("Noto Sans Devanagari");
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor(222, 222, 226));
        // The window's bar of tabs above the table.
        painter.fillRect(0, 0, 1000, 40, QColor(40, 41, 48));
        const std::pair<int, QString> tabs[] = {{16, "विरामचिह्न, टूटी-रेखा"}, {172, "पांचवा"}, {248, "तापक्रम"}};
        for (const auto& [left, tab] : tabs) {
            painter.drawText(left, 24, tab);
            cells << tab;
        }
        painter.fillRect(16, 52, 968, 43, QColor(46, 48, 54));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const int baseline = 79 + 43 * static_cast<int>(r);
            for (int c = 0; c < rows[r].size(); ++c) {
                painter.drawText(columns[c], baseline, rows[r][c]);
                cells << rows[r][c];
            }
            painter.fillRect(16, baseline + 16, 968, 1, QColor(60, 62, 68));
        }
    }
    const std::string text = recognizer().recognizeBlocking(image);
    // The fewest edits that turn a cell into some stretch of the text: the cells come out in the
    // layout's order (column by column, or row by row), and a cell read badly is still there.
    const std::u32string read = nuvlo::testing::codePoints(text);
    const auto stretchDistance = [&](const std::u32string& cell) {
        std::vector<std::size_t> row(read.size() + 1, 0);
        for (std::size_t i = 1; i <= cell.size(); ++i) {
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= read.size(); ++j) {
                const std::size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (cell[i - 1] == read[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        return *std::min_element(row.begin(), row.end());
    };
    // No cell is left out: the figures and dates are read without fault, and the words, a few
    // of which read badly (a short word passes for a square glyph or two), mostly right.
    std::size_t wordErrors = 0, wordLength = 0;
    for (const QString& cell : cells) {
        const std::u32string wanted = nuvlo::testing::codePoints(cell.toStdString());
        if (cell.front().isDigit()) {
            EXPECT_EQ(stretchDistance(wanted), 0u) << cell.toStdString() << " lost:\n" << text;
        } else {
            wordErrors += stretchDistance(wanted);
            wordLength += wanted.size();
        }
    }
    EXPECT_LT(static_cast<double>(wordErrors) / static_cast<double>(wordLength), 0.15) << text;
}

// A dense table of short Korean words, figures and dates at 11 px, on an English desktop: the page
// is Korean's, whose only language reads every cell, and the cells it reads unsurely (a syllable
// or two, figures) are Korean's all the same. Shown to the script detection, such cells were named
// nothing and tried in Chinese, Japanese and the joined scripts (engines of each made at every
// capture): a few came out in Hebrew.
TEST(TesseractRecognizer, TheUnsureCellsOfADenseKoreanTableStayKorean) {
    QImage capture(QStringLiteral(NUVLO_SOURCE_DIR "/testdata/recognition/dense-korean-table-at-11px.png"));
    ASSERT_FALSE(capture.isNull());
    const std::string text = recognizer().recognizeBlocking(capture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(recognizer().languageCodes(), "eng+kor") << text;
    // Hangul, figures and signs: no letter of another script.
    for (const char32_t c : nuvlo::testing::codePoints(text)) {
        if (!QChar::isLetter(c)) continue;
        const QChar::Script script = QChar::script(c);
        EXPECT_TRUE(script == QChar::Script_Hangul || script == QChar::Script_Latin) << "U+" << std::hex << static_cast<unsigned>(c) << " in:\n" << text;
    }
}

// Engines stay only for the languages the latest captures were read in: after a Russian page and
// several English ones, the Russian engines and the script detection's are gone.
TEST(TesseractRecognizer, EnginesOfLanguagesTheLatestCapturesDidNotUseAreDropped) {
    TesseractRecognizer bounded({{}, 2, {}});
    const QImage russian = renderLines({"Встреча перенесена на четверг в десять часов.", "Пожалуйста, проверьте отчёт до пятницы."}, "Noto Sans", 18);
    const QImage english = renderLines(kLines, "Noto Sans", 18);
    bounded.recognizeBlocking(russian);
    EXPECT_GT(bounded.engineCount(), 2);
    for (int capture = 0; capture < 4; ++capture) {
        EXPECT_LT(characterErrorRate(kLines.join("\n").toStdString(), bounded.recognizeBlocking(english)), 0.02);
    }
    EXPECT_LE(bounded.engineCount(), 2);
    EXPECT_EQ(bounded.languageCodes(), "eng");
}

// However many scripts the captures show, the engines alive stay within their share for each
// reader (96 MiB): a mixed selection needs engines of five languages and the script detection's,
// and keeping a set per language tried held gigabytes. The lines still come out each in its own
// script.
TEST(TesseractRecognizer, EnginesAliveStayWithinTheirShareForEachReader) {
    TesseractRecognizer bounded({{}, 2, {}});
    const QStringList mixed{"Bitte prüfen Sie die Größe der Änderungen bis Montag.", "Пожалуйста, проверьте отчёт до пятницы.",
                            "请把草稿发给设计团队审阅。", "Send the draft to the design team before noon."};
    const QImage selection = renderLines(mixed, "Noto Sans CJK SC", 18);
    const QImage english = renderLines(kLines, "Noto Sans", 18);
    for (const QImage* image : {&selection, &english, &selection}) {
        const QStringList read = QString::fromStdString(bounded.recognizeBlocking(*image)).split('\n');
        EXPECT_LE(bounded.engineMemoryMiB(), 2 * 96);
        EXPECT_GT(bounded.engineMemoryMiB(), 0);
        const QStringList& expected = image == &english ? kLines : mixed;
        ASSERT_EQ(read.size(), expected.size()) << read.join('\n').toStdString();
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_LT(characterErrorRate(expected[i].toStdString(), read[i].toStdString()), 0.08) << "line " << i << ": " << read[i].toStdString();
        }
    }
    // Every engine made and dropped on the way is accounted for.
    bounded.releaseEngines();
    EXPECT_EQ(bounded.engineCount(), 0);
    EXPECT_EQ(bounded.engineMemoryMiB(), 0);
}

// A Chinese page on a Latin desktop is read in both Chinese languages first, a few lines each, to
// tell which it is in: one engine of each reads them, beside the engine that lays the page out
// again. Read on two engines a language, the trial left a second engine of the losing language
// idle beside the four that read the page (48 MiB more, at the moment the capture's memory peaks).
TEST(TesseractRecognizer, AChinesePageTriesEachChineseLanguageOnOneEngine) {
    TesseractRecognizer fourReaders({{}, 4, {}});
    const QStringList page{"请把草稿发给设计团队审阅。", "会议改到星期四上午十点。",   "发票已经在三月三日付清。", "请在星期五之前检查报告。",
                           "新版本明天早上发布。",       "所有文件都保存在共享目录里。", "请确认你的电话号码。",     "项目计划下周一开始。",
                           "会议室已经预订好了。",       "请把报告发给经理审阅。",       "明天下午三点开会。",       "新的设计稿已经完成了。"};
    const std::string text = fourReaders.recognizeBlocking(renderLines(page, "Noto Sans CJK SC", 18));
    EXPECT_LT(characterErrorRate(page.join("\n").toStdString(), text), 0.1) << text;
    EXPECT_TRUE(nuvlo::capture::LanguageCodes::isListed(fourReaders.languageCodes(), "chi_sim")) << fourReaders.languageCodes();
    // The user's language's engine, the script detection's, four readers of simplified Chinese
    // and one engine of traditional.
    EXPECT_LE(fourReaders.engineMemoryMiB(), 12 + 36 + 4 * 48 + 48);
}

// A Chinese page after a Russian one: the Russian engines, idle, go once the page is named Chinese,
// before its four readers are made, not as its capture ends (they added their memory to the
// capture's peak); a second Chinese capture keeps the engines of the first.
TEST(TesseractRecognizer, AnotherScriptsIdleEnginesGoBeforeThePageIsRead) {
    const QStringList chinese{"请把草稿发给设计团队审阅。", "会议改到星期四上午十点。", "发票已经在三月三日付清。", "请在星期五之前检查报告。",
                              "新版本明天早上发布。",       "所有文件都保存在共享目录里。", "请确认你的电话号码。", "项目计划下周一开始。"};
    const QImage page = renderLines(chinese, "Noto Sans CJK SC", 18);
    TesseractRecognizer alone({{}, 4, {}});
    EXPECT_LT(characterErrorRate(chinese.join("\n").toStdString(), alone.recognizeBlocking(page)), 0.1);
    const std::size_t peakAlone = alone.engineMemoryPeakMiB();

    TesseractRecognizer afterRussian({{}, 4, {}});
    const QStringList russian{"Встреча перенесена на четверг в десять часов.", "Пожалуйста, проверьте отчёт до пятницы.",
                              "Новая версия выйдет завтра утром.", "Все файлы сохранены в общей папке."};
    afterRussian.recognizeBlocking(renderLines(russian, "Noto Sans", 18));
    ASSERT_TRUE(nuvlo::capture::LanguageCodes::isListed(afterRussian.languageCodes(), "rus")) << afterRussian.languageCodes();
    const std::size_t russianEngines = afterRussian.engineMemoryMiB();
    afterRussian.engineMemoryPeakMiB();
    EXPECT_LT(characterErrorRate(chinese.join("\n").toStdString(), afterRussian.recognizeBlocking(page)), 0.1);
    EXPECT_EQ(afterRussian.engineMemoryPeakMiB(), peakAlone) << "after " << russianEngines << " MiB of engines of the Russian page";
    const int engines = afterRussian.engineCount();
    afterRussian.recognizeBlocking(page);
    EXPECT_EQ(afterRussian.engineMemoryPeakMiB(), afterRussian.engineMemoryMiB()) << "engines made again for the same page";
    EXPECT_EQ(afterRussian.engineCount(), engines);
}

// The bound holds while every engine is out: two readers of a list whose two engines would pass
// it (Chinese both ways and English, 108 MiB each, against 2 x 96) read with one engine, the
// second reader waiting for it, instead of loading a second past the bound; the page is read whole.
TEST(TesseractRecognizer, ReadersOfLargeModelsWaitForAnEngineRatherThanPassTheBound) {
    TesseractRecognizer pinned({{{"zh-Hans", "zh-Hant", "en-US"}}, 2, {}});
    const QStringList page{"请把草稿发给设计团队审阅。", "会议改到星期四上午十点。", "发票已经在三月三日付清。", "请在星期五之前检查报告。",
                           "新版本明天早上发布。",       "所有文件都保存在共享目录里。", "请确认你的电话号码。", "项目计划下周一开始。"};
    const QStringList read = QString::fromStdString(pinned.recognizeBlocking(renderLines(page, "Noto Sans CJK SC", 18))).split('\n');
    EXPECT_EQ(pinned.engineCount(), 1);
    EXPECT_LE(pinned.engineMemoryMiB(), 2 * 96);
    ASSERT_EQ(read.size(), page.size()) << read.join('\n').toStdString();
    for (int i = 0; i < page.size(); ++i) {
        EXPECT_LT(characterErrorRate(page[i].toStdString(), read[i].toStdString()), 0.2) << "line " << i << ": " << read[i].toStdString();
    }
}

// The Latin language a page's commonest words point to leads, read as English reads them
// (accents lost); a text without any keeps the order it was given.
TEST(FunctionWords, RankFirstTheLanguageTheCommonestWordsPointTo) {
    const std::vector<std::string> latin{"fra", "ita", "deu", "spa", "por"};
    struct Case {
        const char* readInEnglish;
        const char* first;
    };
    for (const Case& c : std::vector<Case>{
             {"Anna: Konnen wir die Besprechung auf Donnerstag verschieben?\nJorg: Bitte prufe die GroRe der Anderungen.", "deu"},
             {"Total del pedido 59 163,45\nGalletas de avena 14 1,95\nAzucar y cafe para los clientes", "spa"},
             {"La reunion de l'equipe est deplacee a jeudi\nVeuillez verifier les donnees du trimestre", "fra"},
             {"Il rapporto della riunione non e pronto per il cliente", "ita"},
             {"O relatorio do projeto esta pronto para os clientes em junho", "por"},
             {"int readConfig(const char* path) {", "fra"},
         }) {
        EXPECT_EQ(nuvlo::capture::FunctionWords::ranked(c.readInEnglish, latin).front(), c.first) << c.readInEnglish;
    }
    EXPECT_EQ(nuvlo::capture::FunctionWords::ranked("", latin), latin);
}

// The languages of each script come from one table, the user's own first, installed ones only.
TEST(ScriptLanguages, PicksTheInstalledLanguagesOfTheScriptTheUsersFirst) {
    const std::vector<std::string> installed{"eng", "deu", "fra", "chi_sim", "rus", "osd"};
    struct Case {
        const char* script;
        std::vector<std::string> preferred;
        const char* languages;
    };
    for (const Case& c : std::vector<Case>{
             {"Latin", {"eng"}, "eng+fra+deu"},
             {"Latin", {"deu", "eng"}, "deu+eng+fra"},
             {"Latin", {"chi_sim"}, "eng+fra+deu"},
             {"Han", {"eng"}, "chi_sim"},
             {"Cyrillic", {}, "rus"},
             {"Arabic", {}, ""},
             {"Klingon", {}, ""},
         }) {
        EXPECT_EQ(ScriptLanguages::installedFor(c.script, installed, c.preferred), c.languages) << c.script;
    }
}

// Where a script's data is missing, the language offered is the user's own of the script, else
// the one the letters read point to, else the script's commonest; Latin text lacks a language only
// where its words, as English reads them, point plainly to one not installed.
TEST(ScriptLanguages, OffersThePackageOfTheLanguageOnTheScreen) {
    const std::vector<std::string> english{"eng", "osd"};
    const std::string polish = "Nie mozna otworzyc pliku, poniewaz jest uzywany przez inny program.\n"
                               "Czy na pewno usunac te pliki? Tej operacji nie mozna cofnac.\nWybierz jak dla tego konta.";
    const std::string german = "Die Datei ist nicht vorhanden. Bitte wahlen Sie eine andere aus, die mit dem Programm geht.";
    struct Case {
        const char* script;
        std::string read;
        std::vector<std::string> installed;
        std::vector<std::string> preferred;
        const char* missing;
    };
    for (const Case& c : std::vector<Case>{
             {"Korean", "", english, {"eng"}, "kor"},
             {"Hangul", "", english, {"eng"}, "kor"},
             {"Devanagari", "", english, {"eng"}, "hin"},
             {"Devanagari", "", english, {"eng", "mar"}, "mar"},
             {"Hebrew", "", english, {"eng"}, "heb"},
             {"Greek", "", english, {"eng"}, "ell"},
             {"Thai", "", english, {"eng"}, "tha"},
             {"Arabic", "", english, {"eng", "fas"}, "fas"},
             {"Japanese", "", english, {"eng"}, "jpn"},
             {"Han", "", english, {"eng"}, "chi_sim"},
             {"Han", "", english, {"eng", "chi_tra"}, "chi_tra"},
             {"Han", "", {"eng", "chi_tra"}, {"eng"}, ""},
             // Russian and Ukrainian as English reads them: Ukrainian's і is read as i.
             {"Cyrillic", "He nopoxgatb goYepHM npouecc, wHaYe MOnyuuTcA cnyx6a", english, {"eng"}, "rus"},
             {"Cyrillic", "MiHbaT, cxiqHa Hiapi Bipep-omic AKTHBHAa I1aM'ATb", english, {"eng"}, "ukr"},
             {"Cyrillic", "He nopoxgatb goYepHM npouecc", english, {"eng", "bul"}, "bul"},
             {"Cyrillic", "MiHbaT, cxiqHa Hiapi", {"eng", "rus"}, {"eng"}, ""},
             {"Latin", polish, english, {"eng"}, "pol"},
             {"Latin", german, english, {"eng"}, "deu"},
             {"Latin", german, {"eng", "deu"}, {"eng"}, ""},
             {"Latin", "The file is not there. Choose another one for the program to open.", english, {"eng"}, ""},
             {"Latin", "if (stabs.isEmpty() && ngundi > 4) {\nauto chama = tr(\"Categorie :\");", english, {"eng"}, ""},
             {"Klingon", "", english, {"eng"}, ""},
         }) {
        EXPECT_EQ(ScriptLanguages::missingFor(c.script, c.read, c.installed, c.preferred), c.missing) << c.script << ": " << c.read;
    }
    EXPECT_EQ(ScriptLanguages::packageOf("chi_sim"), "tesseract-ocr-chi-sim");
    EXPECT_EQ(ScriptLanguages::packageOf("kor"), "tesseract-ocr-kor");
}

// Function words read in English point plainly to one language, or to none where there are too
// few or they are shared.
TEST(FunctionWords, NameALanguageOnlyWhereTheWordsPointPlainlyToIt) {
    struct Case {
        const char* readInEnglish;
        const char* language;
    };
    for (const Case& c : std::vector<Case>{
             {"Bu dosya icin bir ad girin ve daha sonra kaydedin. Bu islem geri alinamaz ve cok uzun surebilir.", "tur"},
             {"Khong the mo tep cua ban. Cac tep nay duoc dung boi mot chuong trinh khac va khong the xoa.", "vie"},
             {"Soubor nelze otevrit, protoze je pouzivan. Tento soubor se nepodarilo ulozit, pokud neni volne misto.", "ces"},
             {"Die Datei ist nicht da und die Liste ist leer.", "deu"},
             {"Nie mozna zapisac pliku, poniewaz nie jest dostepny.\nCzy na pewno?", "pol"},
             {"na do po od", ""},
             {"", ""},
             // Code whose identifiers happen to be Spanish function words.
             {"if (los.isEmpty() && las > 4) {\nreturn del;\nauto el = tr(\"Open\");\nlos->para(con, 12);", ""},
         }) {
        EXPECT_EQ(nuvlo::capture::FunctionWords::plainLanguage(c.readInEnglish), c.language) << c.readInEnglish;
    }
}

// A line is code where a call, an operator or a statement's end shows it before any comment; a
// comment, prose's own parentheses, dashes and colons are not.
TEST(FunctionWords, TellALineOfCodeFromText) {
    struct Case {
        const char* line;
        bool code;
    };
    for (const Case& c : std::vector<Case>{
             {"if (ron.isEmpty() && assen > 19) {", true},
             {"koch->alessandria(experimental, 759);", true},
             {"auto mutt = tr(\"Żywność\"); // komentarz", true},
             {"return ainsworth;", true},
             {"// Błąd w podsystemie RPC", false},
             {"# Wymagane jest uwierzytelnienie (RAID)", false},
             {"Deutsch (ohne Akzenttasten) Legt fest, ob der Rand-Bildlauf aktiviert ist", false},
             {"DNS-Fehler: SERVFAIL", false},
         }) {
        EXPECT_EQ(nuvlo::capture::FunctionWords::isCode(c.line), c.code) << c.line;
    }
}

// A line names the language whose function words it has most of; a tie keeps the first listed, and
// a line with none names nothing.
TEST(FunctionWords, ALineNamesTheLanguageWithMostOfItsFunctionWords) {
    const std::vector<std::string> codes{"eng", "deu", "pol", "por"};
    struct Case {
        const char* readInEnglish;
        const char* language;
    };
    for (const Case& c : std::vector<Case>{
             {"Bitte prufen Sie die Liste und den Plan", "deu"},
             {"Nie mozna zapisac pliku, poniewaz nie jest dostepny", "pol"},
             {"Do not open the file", "eng"},
             {"int readConfig(const char* path) {", ""},
             // Identifiers among code are no function words, whatever language has them.
             {"if (nie.isEmpty() && jest > 4) {\nreturn sie;\nauto nie = tr(\"Zapisz\");\ndo->na(od, 4);", ""},
             {"// Nie mozna zapisac pliku, poniewaz nie jest dostepny\nreturn sie;", "pol"},
         }) {
        EXPECT_EQ(nuvlo::capture::FunctionWords::likeliest(c.readInEnglish, codes), c.language) << c.readInEnglish;
    }
}

// A joined script's words that carry Latin letters or digits are counted apart: a language of
// another script makes them up; numbers and Latin words kept apart, and other scripts, are not.
TEST(JoinedWords, CountWordsMixingAJoinedScriptWithLatinOrDigits) {
    struct Case {
        const char* read;
        int words, mixed;
    };
    for (const Case& c : std::vector<Case>{
             {"הסר סימון למחיקה // 163", 3, 0},
             {"163 // กทว7 11019 าอก", 2, 1},
             {"\": כמות הטבעות\")\"+ = 6762[ %0ש8 166", 3, 1},
             {"१62 // गाए 7", 2, 1},
             {"120 13ا2151 2 117لم // 162", 2, 2},
             {"बिल का भुगतान 2019-12-22", 3, 0},
             {"if (items.isEmpty() && count > 4) {", 0, 0},
             {"Встреча 10:30 会议3月", 0, 0},
             {"", 0, 0},
         }) {
        const JoinedWords counted = JoinedWords::of(c.read);
        EXPECT_EQ(counted.words, c.words) << c.read;
        EXPECT_EQ(counted.mixed, c.mixed) << c.read;
    }
}

// Only a line read mostly in Latin letters is a Latin line, worth reading again in another Latin
// language: a Chinese or Russian sentence with a product's name in it is not, code and numbers are.
TEST(LineReading, IsMostlyLatinWhereMostOfItsLettersAre) {
    struct Case {
        const char* text;
        bool latin;
    };
    for (const Case& c : std::vector<Case>{
             {"Die Größe der Änderungen wurde geprüft.", true},
             {"if (items.isEmpty() && count > 4) {", true},
             {"2019-12-22 10:30", true},
             {"", true},
             {"Send the draft to 设计团队 today", true},
             {"请把 Firefox 草稿发给设计团队审阅。", false},
             {"Откройте Settings и проверьте отчёт", false},
             {"// שמור את השינויים", false},
         }) {
        nuvlo::capture::LineReading reading;
        reading.text = c.text;
        EXPECT_EQ(reading.mostlyLatin(), c.latin) << c.text;
    }
}

// One line alone, `ink` on `paper`, as the page reader hands lines to its engines: gray, with room
// around the text. Where `selected` is given, the characters from its first to its second index
// are drawn in `paper` on `fill`, as a selection over part of a line.
QImage renderLine(const QString& text, const QString& family, int pixelSize, QColor ink, QColor paper, QColor fill = {},
                  std::pair<int, int> selected = {}) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + pixelSize * 2;
    QImage image(width, pixelSize * 2, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(pixelSize, pixelSize * 3 / 2, text);
    if (fill.isValid()) {
        const int from = pixelSize + metrics.horizontalAdvance(text.left(selected.first));
        const int to = pixelSize + metrics.horizontalAdvance(text.left(selected.second));
        const QRect selection(from, pixelSize / 4, to - from, pixelSize * 3 / 2);
        painter.fillRect(selection, fill);
        painter.setClipRect(selection);
        painter.setPen(paper);
        painter.drawText(pixelSize, pixelSize * 3 / 2, text);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Reads `image` whole as one line, on an engine of `languages` taken as the page reader takes its
// engines; `invertedAgain`: whether the engine was left to read the line a second time inverted.
std::string readLine(const std::string& languages, const QImage& image, int textHeight, bool& invertedAgain) {
    RecognitionEngines engines;
    int generation = 0;
    std::unique_ptr<tesseract::TessBaseAPI> engine = engines.acquire(languages, generation);
    engine->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    std::string text = LineReading::of(*engine, image, LineBox{0, 0, image.width(), image.height(), textHeight}).text;
    invertedAgain = true;
    EXPECT_TRUE(engine->GetBoolVariable("tessedit_do_invert", &invertedAgain));
    engines.release(std::move(engine), languages, generation);
    return text;
}

// A light-on-dark line the engine is told nothing about is read twice by Tesseract, dark on light
// after its unsure first reading. The reader turns a line whose pixels tell it is light on dark
// over itself and has it read once, as its dark-on-light twin reads; lines of scripts that read
// better turned over word by word by Tesseract, and lines of both polarities (a selection over part
// of a line), keep Tesseract's second reading.
TEST(LineReading, ALightOnDarkLineIsReadOnceAsItsDarkOnLightTwinWhereItsScriptAllows) {
    struct Case {
        const char* languages;
        const char* text;
        const char* family;
        int pixelSize;
        bool readOnce;
    };
    const QColor darkInk(30, 30, 30), lightPaper(250, 250, 250), lightInk(230, 230, 230), darkPaper(30, 30, 36);
    for (const Case& c : std::vector<Case>{
             {"eng", "Meeting moved to Thursday at 10:30.", "DejaVu Sans", 12, true},
             {"eng", "Invoice 4721 was paid on March 3rd.", "DejaVu Serif", 15, true},
             {"deu", "Die Größe der Änderungen wurde geprüft.", "DejaVu Sans", 13, true},
             {"heb", "שמור את השינויים לפני היציאה", "Noto Sans Hebrew", 13, false},
             {"ara", "احفظ التغييرات قبل الخروج", "Noto Sans Arabic", 14, false},
             {"heb+eng", "שמור את השינויים לפני היציאה", "Noto Sans Hebrew", 13, false},
         }) {
        bool darkInvertedAgain = true, lightInvertedAgain = true;
        const std::string dark = readLine(c.languages, renderLine(c.text, c.family, c.pixelSize, darkInk, lightPaper), c.pixelSize, darkInvertedAgain);
        const std::string light =
            readLine(c.languages, renderLine(c.text, c.family, c.pixelSize, lightInk, darkPaper), c.pixelSize, lightInvertedAgain);
        EXPECT_EQ(lightInvertedAgain, !c.readOnce) << c.text;
        EXPECT_LT(characterErrorRate(c.text, light), 0.05) << c.text << "\nread: " << light;
        if (c.readOnce) {
            EXPECT_EQ(light, dark) << c.text;
        }
    }

    // Words of a line selected, at its start, in its middle or at its end: the words around the
    // selection are read as drawn.
    const QString text = "Meeting moved to Thursday at 10:30 in room four.";
    struct Selection {
        int from, to;
        std::vector<std::string> around;
    };
    for (const Selection& selection : std::vector<Selection>{
             {0, 13, {"to", "Thursday", "10:30", "room", "four."}},
             {17, 34, {"Meeting", "moved", "in", "room", "four."}},
             {38, 48, {"Meeting", "moved", "Thursday", "10:30", "in"}},
         }) {
        bool invertedAgain = false;
        const std::string read = readLine(
            "eng", renderLine(text, "DejaVu Sans", 13, darkInk, lightPaper, QColor(40, 90, 200), {selection.from, selection.to}), 13,
            invertedAgain);
        EXPECT_TRUE(invertedAgain) << read;
        for (const std::string& word : selection.around) EXPECT_NE(read.find(word), std::string::npos) << word << " in: " << read;
    }
}

// The desktop's languages, as its settings rank them, each once; "C" names none.
TEST(TesseractRecognizer, TheDesktopsLanguagesComeFromItsSettingsInOrder) {
    struct Case {
        std::vector<std::string> settings;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        std::vector<std::string> codes;
    };
    for (const Case& c : std::vector<Case>{
             {{"uk:ru", "", "", "en_US.UTF-8"}, {"ukr", "rus", "eng"}},
             {{"", "", "zh_TW.UTF-8", "de_DE.UTF-8"}, {"chi_tra", "deu"}},
             {{"", "C", "", "sr_RS.UTF-8@latin"}, {"srp"}},
             {{"", "", "", "POSIX"}, {}},
             {{"pl", "pl_PL.UTF-8", "pl_PL.UTF-8", "pl_PL.UTF-8"}, {"pol"}},
         }) {
        EXPECT_EQ(TesseractRecognizer::desktopLanguages(c.settings), c.codes) << c.settings[0] << " " << c.settings[3];
    }
}

// Where the data of what a capture shows is missing, the recogniser says so once a language, with
// its package, and still reads what it can; a second language of a script already told is told
// too, and a capture of a language already told is not told again.
TEST(TesseractRecognizer, AMissingLanguageIsReportedOnceWithItsPackage) {
    const std::filesystem::path installed = "/usr/share/tesseract-ocr/5/tessdata";
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "recognition-latin-only";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    for (const char* file : {"eng.traineddata", "osd.traineddata"}) {
        std::filesystem::create_symlink(installed / file, data / file);
    }
    std::vector<std::pair<std::string, std::string>> told;
    TesseractRecognizer latinOnly({{}, 1, data.string() + "/", [&](const std::string& language, const std::string& package) {
                                       told.emplace_back(language, package);
                                   }});
    const QImage simplified = renderLines({"会议改到星期四上午十点半举行。", "请把草稿发给设计团队审阅。", "发票已于三月三日支付完毕。"},
                                          "Noto Sans CJK SC", 22);
    const QImage polish = renderLines({"Nie można otworzyć pliku, ponieważ jest używany przez inny program.",
                                       "Czy na pewno usunąć te pliki? Tej operacji nie można cofnąć.",
                                       "Wybierz konto, dla którego chcesz zmienić hasło, i kliknij przycisk."},
                                      "Noto Sans", 14);
    const QImage korean = renderLines({"회의가 목요일 오전 열 시 반으로 변경되었습니다.", "초안을 디자인 팀에 보내 검토를 받으세요.",
                                       "청구서는 삼월 삼일에 지급되었습니다."},
                                      "Noto Sans CJK KR", 14);
    for (const QImage* capture : {&simplified, &polish, &simplified, &korean, &polish}) latinOnly.recognizeBlocking(*capture);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{"Chinese (Simplified)", "tesseract-ocr-chi-sim"},
                                                                       {"Polish", "tesseract-ocr-pol"},
                                                                       {"Korean", "tesseract-ocr-kor"}}));
    EXPECT_EQ(latinOnly.languageCodes(), "eng");
    std::filesystem::remove_all(data);
}

// A pinned list reads every capture in those languages alone; codes without installed data are
// left out, and a list with none left goes back to reading in the user's languages and detecting.
TEST(TesseractRecognizer, PinnedLanguagesReadEveryCaptureUntilUnpinned) {
    TesseractRecognizer pinnable({{}, 2, {}});
    const QStringList german{"Bitte prüfen Sie die Größe der Änderungen.", "Schöne Grüße aus München und Düsseldorf."};
    const QImage image = renderLines(german, "Noto Sans", 22);
    struct Case {
        std::vector<std::string> pinned;
        const char* readIn;
    };
    for (const Case& c : std::vector<Case>{{{"deu"}, "deu"}, {{"xxx", "deu", "deu", "osd"}, "deu"}, {{"xxx"}, nullptr}}) {
        pinnable.pinLanguages(c.pinned);
        const std::string text = pinnable.recognizeBlocking(image);
        EXPECT_LT(characterErrorRate(german.join("\n").toStdString(), text), 0.03) << text;
        if (c.readIn) {
            EXPECT_EQ(pinnable.languageCodes(), c.readIn);
        } else {
            EXPECT_NE(("+" + pinnable.languageCodes() + "+").find("+deu+"), std::string::npos) << pinnable.languageCodes();
            EXPECT_NE(pinnable.languageCodes(), "deu");
        }
    }
}

}  // namespace
