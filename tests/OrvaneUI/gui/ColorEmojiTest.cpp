// Emoji in colour in ordinary text: labels, line edits, the auto-growing editor and the emoji
// picker's own button draw 😀 👍 ❤️ 👨‍👩‍👧 with the colour emoji font once the program has asked
// for it, 👍🏽 stays one picture (one cluster as wide as one emoji), and letters, digits and
// punctuation keep the font they had.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>

#include <map>

#include "KitTestSupport.h"
#include "OrvaneUI/Fields/AutoGrowTextEditor.h"
#include "OrvaneUI/Overlays/EmojiPicker.h"
#include "OrvaneUI/Style/EmojiFonts.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

const QColor kInk(0, 0, 255);

// Pixels a monochrome glyph in `kInk` on white could not have: any colour off the line from white
// to blue (a colour emoji, or the grey of the emoji font's family silhouettes).
int foreignPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - c.green()) > 40 || c.blue() < 190) ++count;
        }
    }
    return count;
}

void dress(QWidget* widget) {
    QFont font = widget->font();
    font.setPixelSize(32);
    widget->setFont(font);
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::Window, QPalette::Base}) palette.setColor(role, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, kInk);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

class ColorEmojiTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        applicationFont = QApplication::font();
        for (const QString& family : QFont::substitutions()) substitutes[family] = QFont::substitutes(family);
    }
    // The font choice is the process's: put it back for the tests after this one.
    void TearDown() override {
        KitTest::TearDown();
        for (const QString& family : QFont::substitutions()) QFont::removeSubstitutions(family);
        for (const auto& [family, list] : substitutes) QFont::insertSubstitutions(family, list);
        QApplication::setFont(applicationFont);
    }

    QFont applicationFont;
    std::map<QString, QStringList> substitutes;
};

TEST_F(ColorEmojiTest, EmojiInOrdinaryTextAreDrawnInColourAndStayWhole) {
    const QFont plain = QApplication::font();
    const QString latin = QStringLiteral("Abc 123 #*");
    const qreal latinWidth = QFontMetricsF(plain).horizontalAdvance(latin);
    ASSERT_TRUE(preferColorEmoji()) << "the colour emoji font is not installed";
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QFontInfo(plain).family()) << "the text font changed";
    EXPECT_NEAR(QFontMetricsF(QApplication::font()).horizontalAdvance(latin), latinWidth, 0.5)
        << "letters or digits moved to the emoji font";

    struct Widget {
        const char* name;
        std::function<QWidget*(const QString&)> make;
    };
    const Widget widgets[] = {
        {"label", [](const QString& text) { return new QLabel(text); }},
        {"plain label", [](const QString& text) { return makePlainLabel(text); }},
        {"line edit", [](const QString& text) { return new QLineEdit(text); }},
        {"auto-growing editor", [](const QString& text) { return new AutoGrowTextEditor(text); }},
        {"emoji picker's button",
         [](const QString& text) { return new EmojiPicker([](const QString&) {}, [text] { return makePlainLabel(text); }); }},
    };
    const char* emoji[] = {"😀", "👍", "❤️", "👨‍👩‍👧", "👍🏽"};
    for (const Widget& w : widgets) {
        for (const char* e : emoji) {
            const QString text = QString::fromUtf8(e);
            SCOPED_TRACE(std::string(w.name) + " " + e);
            QWidget* widget = w.make(text);
            dress(widget);
            for (QWidget* child : widget->findChildren<QWidget*>()) dress(child);
            inRow(widget);
            widget->resize(widget->sizeHint().expandedTo(QSize(80, 50)));
            QApplication::processEvents();
            const QImage shot = grabbed(widget);
            QStringList points;
            for (const char32_t point : text.toUcs4()) points.append(QString::number(point, 16));
            saveScreenshot(shot, QStringLiteral("emoji-%1-%2").arg(QString(w.name).replace(' ', '-').remove('\''),
                                                                   points.join('-')));
            EXPECT_GT(foreignPixels(shot), 40) << "drawn in one colour, as a monochrome glyph";
            delete widget->parentWidget();
        }
    }

    // The skin tone joins its thumb: one picture as wide as one emoji, not a thumb and a swatch.
    QFont font = QApplication::font();
    font.setPixelSize(32);
    const QFontMetricsF metrics(font);
    const qreal one = metrics.horizontalAdvance(QString::fromUtf8("👍"));
    EXPECT_NEAR(metrics.horizontalAdvance(QString::fromUtf8("👍🏽")), one, one * 0.15);
    EXPECT_NEAR(metrics.horizontalAdvance(QString::fromUtf8("👨‍👩‍👧")), one, one * 0.15);
}

}  // namespace
