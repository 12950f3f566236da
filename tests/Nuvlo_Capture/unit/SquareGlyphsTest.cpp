#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "Nuvlo_Capture/Recognition/SquareGlyphs.h"

namespace {

using nuvlo::capture::LineBox;
using nuvlo::capture::SquareGlyphs;

// Lines of each script at the sizes desktops draw text: only Chinese characters, kana and Hangul
// are taken for square glyphs, so that only their lines are read in those languages' models.
TEST(SquareGlyphs, TellChineseJapaneseAndKoreanLinesFromOtherScripts) {
    struct Case {
        const char* name;
        const char* family;
        const char* text;
        bool square;
    };
    const Case cases[] = {
        {"Chinese", "Noto Sans CJK SC", "请把草稿发给设计团队审阅。会议改到星期四上午十点半举行", true},
        {"ChineseLabel", "Noto Sans CJK SC", "帕拉西奥斯隐藏值", true},
        {"TraditionalChinese", "Noto Sans CJK TC", "會議改到星期四上午十點半舉行。請把草稿發給", true},
        {"Japanese", "Noto Sans CJK JP", "スーパーユーザーである必要があります。不正な型修飾子です", true},
        {"Korean", "Noto Sans CJK KR", "회의가 목요일 오전 열시 반으로 변경되었습니다", true},
        {"German", "Noto Sans", "Bitte prüfen Sie die Größe der Änderungen bis Montag.", false},
        {"Code", "DejaVu Sans Mono", "if (items.isEmpty() && count > 4) { return total; }", false},
        {"Russian", "Noto Sans", "Пожалуйста, проверьте отчёт до пятницы.", false},
        {"Greek", "Noto Sans", "Η συνάντηση μετακινήθηκε την Πέμπτη", false},
        {"Arabic", "Noto Sans Arabic", "الاجتماع يوم الخميس في المكتب يرجى مراجعة التقرير", false},
        {"Hebrew", "Noto Sans Hebrew", "שמור את השינויים לפני היציאה", false},
        {"Thai", "Noto Sans Thai", "การประชุมถูกเลื่อนไปวันพฤหัสบดี", false},
        {"Hindi", "Noto Sans Devanagari", "बैठक गुरुवार को सुबह दस बजे होगी", false},
    };
    for (const int pixelSize : {11, 13, 16, 24}) {
        for (const Case& c : cases) {
            for (const bool dark : {false, true}) {
                QFont font(c.family);
                font.setPixelSize(pixelSize);
                QImage image(pixelSize * 45, pixelSize * 2, QImage::Format_Grayscale8);
                image.fill(dark ? QColor(30, 30, 30) : Qt::white);
                {
                    QPainter painter(&image);
                    painter.setFont(font);
                    painter.setPen(dark ? QColor(220, 220, 220) : Qt::black);
                    painter.drawText(pixelSize / 2, pixelSize * 3 / 2, QString::fromUtf8(c.text));
                }
                const LineBox box{0, 0, image.width(), image.height(), pixelSize};
                const SquareGlyphs::Measure measure = SquareGlyphs::of(image, box);
                EXPECT_EQ(SquareGlyphs::inLine(image, box), c.square)
                    << c.name << " at " << pixelSize << " px" << (dark ? " dark" : "") << ": " << measure.strokesPerColumn << " strokes a column, "
                    << measure.outerInk << " of the ink outside the middle";
            }
        }
    }
}

// Short labels pass for square glyphs whatever their script (a Devanagari or Bengali word's
// headline puts ink in the top quarter): a reading in a Chinese, Japanese or Korean model tells
// them apart. It fills a line of square glyphs with a character a square, spaces between Korean
// words and all; a headline script's label comes out of those models as a character for two
// squares, or as digits and Latin letters, as the Devanagari labels below did.
TEST(SquareGlyphs, AReadingInSquareGlyphsFillsOnlyALineWrittenInThem) {
    struct Case {
        const char* name;
        const char* family;
        const char* drawn;
        const char* reading;
        bool filled;
    };
    const Case cases[] = {
        {"ChineseLabel", "Noto Sans CJK SC", "帕拉西奥斯隐藏值", "帕拉西奥斯隐藏值", true},
        {"ChineseTwoCharacters", "Noto Sans CJK SC", "保存", "保存", true},
        {"ChineseSentence", "Noto Sans CJK SC", "此标记是否会影响下划线颜色。", "此标记是否会影响下划线颜色。", true},
        {"JapaneseLabel", "Noto Sans CJK JP", "ファイルを開く", "ファイルを開く", true},
        {"KoreanLabel", "Noto Sans CJK KR", "파일 열기", "파일 열기", true},
        {"KoreanSentence", "Noto Sans CJK KR", "회의가 목요일 오전 열시 반으로 변경되었습니다", "회의가 목요일 오전 열시 반으로 변경되었습니다", true},
        {"HindiWordAsOneCharacter", "FreeSans", "खोलें", "可", false},
        {"HindiWordAsDigits", "FreeSans", "दृश्य", "959", false},
        {"HindiWordAsLatin", "FreeSans", "सहायता", "SET", false},
        {"HindiTwoWords", "Noto Sans Devanagari", "बंद करें", "可以", false},
        {"BengaliTwoWords", "Noto Sans Bengali", "সংরক্ষণ করুন", "可以", false},
    };
    for (const int pixelSize : {11, 16}) {
        for (const Case& c : cases) {
            for (const bool dark : {false, true}) {
                QFont font(c.family);
                font.setPixelSize(pixelSize);
                QImage image(pixelSize * 30, pixelSize * 2, QImage::Format_Grayscale8);
                image.fill(dark ? QColor(30, 30, 30) : Qt::white);
                {
                    QPainter painter(&image);
                    painter.setFont(font);
                    painter.setPen(dark ? QColor(220, 220, 220) : Qt::black);
                    painter.drawText(pixelSize / 2, pixelSize * 3 / 2, QString::fromUtf8(c.drawn));
                }
                const SquareGlyphs::Measure measure = SquareGlyphs::of(image, LineBox{0, 0, image.width(), image.height(), pixelSize});
                EXPECT_EQ(SquareGlyphs::filledBy(measure, c.reading), c.filled)
                    << c.name << " at " << pixelSize << " px" << (dark ? " dark" : "") << ": " << measure.squares << " squares";
            }
        }
    }
}

}  // namespace
