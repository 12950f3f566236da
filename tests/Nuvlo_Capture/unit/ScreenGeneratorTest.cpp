// The recognition benchmark's screen generator: what it reads from Debian's catalogues, that a
// seed gives the same screens again, and that its ground truth is exactly the text it draws.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <map>

#include "../../bench/Nuvlo_Capture/support/GeneratedScreens.h"
#include "../../bench/Nuvlo_Capture/support/MessageCatalog.h"
#include "../../bench/Nuvlo_Capture/support/ReadingScore.h"

namespace {

using namespace nuvlo::bench;

// A little-endian catalogue of `pairs` (original, translation), as msgfmt writes one.
QByteArray catalogue(const std::vector<std::pair<QByteArray, QByteArray>>& pairs) {
    const quint32 count = static_cast<quint32>(pairs.size());
    const quint32 originals = 28, translations = originals + count * 8;
    quint32 at = translations + count * 8;
    QByteArray tables, strings;
    QByteArray originalTable, translationTable;
    const auto word = [](QByteArray& into, quint32 value) {
        const quint32 little = qToLittleEndian(value);
        into.append(reinterpret_cast<const char*>(&little), 4);
    };
    for (const auto& [original, translation] : pairs) {
        word(originalTable, static_cast<quint32>(original.size()));
        word(originalTable, at + static_cast<quint32>(strings.size()));
        strings += original + '\0';
    }
    for (const auto& [original, translation] : pairs) {
        word(translationTable, static_cast<quint32>(translation.size()));
        word(translationTable, at + static_cast<quint32>(strings.size()));
        strings += translation + '\0';
    }
    QByteArray data;
    for (const quint32 value : {0x950412deu, 0u, count, originals, translations, 0u, 0u}) word(data, value);
    return data + originalTable + translationTable + strings;
}

TEST(MessageCatalog, ReadsTranslationsWithoutHeaderContextOrPluralsAndRefusesBrokenFiles) {
    const QByteArray good = catalogue({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                       {QByteArray("menu\x04Open"), "Otwórz"},
                                       {QByteArray("One file\0%d files", 17), QByteArray("Jeden plik\0%d pliki", 19)}});
    const auto entries = parseMessageCatalog(good);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].original, "Open");
    EXPECT_EQ(entries[0].translation, QString::fromUtf8("Otwórz"));
    EXPECT_EQ(entries[1].original, "One file");
    EXPECT_EQ(entries[1].translation, "Jeden plik");

    QByteArray pointsOutside = good;
    pointsOutside[35] = char(0x7f);  // the first original's offset, far beyond the end
    for (const QByteArray& broken : {QByteArray("not a catalogue at all, surely"), good.left(40), pointsOutside}) {
        EXPECT_THROW(parseMessageCatalog(broken), MessageCatalogError);
    }
}

TEST(ScreenText, KeepsOnlyWhatAScreenShowsInTheLanguagesScript) {
    const ScreenLanguage& russian = *findScreenLanguage("ru");
    struct Case {
        const char* message;
        const char* kept;  // nullptr: left out
    };
    const Case cases[] = {
        {"Открыть файл", "Открыть файл"},
        {"Open file", nullptr},                 // untranslated
        {"Удалить %s?", nullptr},               // a placeholder
        {"_Открыть", nullptr},                  // an accelerator
        {"<b>Ошибка</b>", nullptr},             // markup
        {"Строка\nвторая", nullptr},            // two lines
        {"\u200FСохранить\u200E", "Сохранить"},  // direction marks
        {"Файл ✓ готов", nullptr},              // a symbol no model writes
    };
    for (const auto& c : cases) {
        const auto phrase = screenPhrase(QString::fromUtf8(c.message), russian);
        if (c.kept) {
            EXPECT_EQ(phrase.value_or("(left out)"), QString::fromUtf8(c.kept)) << c.message;
        } else {
            EXPECT_FALSE(phrase) << c.message;
        }
    }
}

// A small text of each language the tests draw, so that they do not depend on the machine's
// catalogues.
std::map<QString, ScreenText> fixedTexts() {
    const std::map<QString, QStringList> phrases{
        {"de", {"Die Datei konnte nicht geöffnet werden", "Einstellungen", "Speichern unter", "Größe ändern", "Öffnen",
                "Alle Änderungen werden verworfen", "Drucken", "Schließen", "Neues Fenster öffnen", "Über dieses Programm"}},
        {"ru", {"Не удалось открыть файл", "Параметры", "Сохранить как", "Изменить размер", "Открыть",
                "Все изменения будут потеряны", "Печать", "Закрыть", "Открыть новое окно", "О программе"}},
        {"zh_CN", {"无法打开文件，请稍后再试", "设置", "另存为", "调整大小", "打开", "所有更改都将丢失", "打印", "关闭", "打开新窗口",
                   "关于此程序"}},
        {"ar", {"تعذر فتح الملف المطلوب الآن", "إعدادات", "حفظ باسم", "تغيير الحجم", "فتح", "سيتم فقدان جميع التغييرات", "طباعة",
                "إغلاق", "فتح نافذة جديدة", "حول هذا البرنامج"}},
    };
    std::map<QString, ScreenText> texts;
    for (const auto& [code, list] : phrases) {
        ScreenText text;
        for (const QString& phrase : list) {
            addPhrase(text, phrase, *findScreenLanguage(code));
            text.words += phrase.split(' ');
        }
        text.identifiers = {"file", "open", "window", "size", "print"};
        // Every pool non-empty whatever the split.
        if (text.sentences.isEmpty()) text.sentences = list;
        if (text.labels.isEmpty()) text.labels = list;
        texts.emplace(code, std::move(text));
    }
    return texts;
}

std::vector<ScreenRequest> everyLayout(std::uint64_t seed) {
    std::vector<ScreenRequest> requests;
    for (const auto layout : {ScreenLayout::document, ScreenLayout::chat, ScreenLayout::code, ScreenLayout::table}) {
        for (const QString& code : {QStringLiteral("de"), QStringLiteral("ar")}) {
            ScreenRequest request;
            request.languages = {code};
            request.layout = layout;
            request.dense = layout != ScreenLayout::chat;
            request.pixelSize = 11;
            request.scale = layout == ScreenLayout::table ? 1.5 : 1;
            request.dark = layout == ScreenLayout::code;
            request.seed = seed;
            requests.push_back(request);
        }
    }
    ScreenRequest mixed;
    mixed.languages = {"de", "ru", "zh_CN", "ar"};
    mixed.layout = ScreenLayout::selection;
    mixed.scale = 2;
    mixed.seed = seed;
    requests.push_back(mixed);
    return requests;
}

TEST(GeneratedScreens, TheSameSeedDrawsTheSameScreensAndAnotherSeedOthers) {
    ScreenSetOptions options;
    options.seed = 7;
    const auto first = screenSet(options);
    const auto again = screenSet(options);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].name(), again[i].name());
    // Some languages alone: the same screens as in the whole set.
    options.languages = {"pl", "ko"};
    for (const auto& request : screenSet(options)) {
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const ScreenRequest& r) { return r.name() == request.name() && r.seed == request.seed; }))
            << qPrintable(request.name());
    }
    options.languages.clear();
    options.seed = 8;
    const auto other = screenSet(options);
    int differing = 0;
    for (std::size_t i = 0; i < std::min(first.size(), other.size()); ++i) differing += first[i].name() != other[i].name() ? 1 : 0;
    EXPECT_GT(differing, static_cast<int>(first.size()) / 3);

    const auto texts = fixedTexts();
    for (const auto& request : everyLayout(3)) {
        const QImage once = renderScreen(layoutScreen(request, texts));
        EXPECT_EQ(once, renderScreen(layoutScreen(request, texts))) << qPrintable(request.name());
        ScreenRequest reseeded = request;
        reseeded.seed = 4;
        EXPECT_NE(layoutScreen(request, texts).truth(), layoutScreen(reseeded, texts).truth()) << qPrintable(request.name());
    }
}

// Every run's text lies whole inside its box (nothing cut off that the truth holds), inside the
// screen, and on no other run; and the scaled screen is the same text, larger.
TEST(GeneratedScreens, TheGroundTruthIsExactlyTheTextDrawn) {
    const auto texts = fixedTexts();
    for (const auto& request : everyLayout(11)) {
        const Screen screen = layoutScreen(request, texts);
        SCOPED_TRACE(request.name().toStdString());
        ASSERT_GE(screen.runs.size(), 4u);
        const QRectF canvas(QPointF(0, 0), QSizeF(screen.logicalSize));
        for (std::size_t i = 0; i < screen.runs.size(); ++i) {
            const DrawnRun& run = screen.runs[i];
            EXPECT_TRUE(canvas.contains(run.box)) << run.text.toStdString();
            for (std::size_t j = i + 1; j < screen.runs.size(); ++j) {
                EXPECT_FALSE(run.box.intersects(screen.runs[j].box)) << run.text.toStdString() << " / " << screen.runs[j].text.toStdString();
            }
            // Some runs drawn alone on a blank screen: all their ink inside their box (a pixel of
            // antialiasing aside), and some ink.
            if (i % std::max<std::size_t>(1, screen.runs.size() / 10) != 0) continue;
            Screen alone;
            alone.request = request;
            alone.logicalSize = screen.logicalSize;
            alone.fills.emplace_back(canvas, Qt::white);
            DrawnRun black = run;
            black.color = Qt::black;
            alone.runs.push_back(black);
            const QImage image = renderScreen(alone);
            const QRect inside = QRectF(run.box.topLeft() * request.scale, run.box.size() * request.scale).toAlignedRect().adjusted(-1, -1, 1, 1);
            int inked = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qGray(image.pixel(x, y)) > 200) continue;
                    ++inked;
                    if (!inside.contains(x, y)) ++outside;
                }
            }
            EXPECT_GT(inked, 0) << run.text.toStdString();
            EXPECT_EQ(outside, 0) << run.text.toStdString();
        }
        const ReadingScore perfect = scoreReading(screen.truth(), screen.truth().join('\n'));
        EXPECT_EQ(perfect.errors, 0u);
    }
    ScreenRequest request = everyLayout(5).front();
    const Screen small = layoutScreen(request, texts);
    request.scale = 2;
    const Screen large = layoutScreen(request, texts);
    EXPECT_EQ(small.truth(), large.truth());
    EXPECT_EQ(renderScreen(large).size(), renderScreen(small).size() * 2);
}

// The score: each run against its closest stretch of the reading, whatever the order of lines,
// spaces and full-width forms aside.
TEST(ReadingScore, CountsEditsOfEachRunAgainstItsClosestStretch) {
    struct Case {
        QStringList truth;
        QString reading;
        std::size_t errors;
    };
    const Case cases[] = {
        {{"Open file", "Save"}, "Save\nOpen file", 0},
        {{"Name Size Date"}, "Name\nSize\nDate", 0},
        {{"设置：打开"}, "设 置 : 打 开", 0},
        {{"Zażółć gęślą"}, "Zazolc gesla", 7},
        {{"Ivan"}, "1уап", 4},
        {{"Missing line"}, "", 11},
    };
    for (const auto& c : cases) EXPECT_EQ(scoreReading(c.truth, c.reading).errors, c.errors) << c.reading.toStdString();
}

}  // namespace
