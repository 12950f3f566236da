// Right-to-left text in posts and in the editor, on pictures of real windows (offscreen
// platform): a paragraph lines up on the side its own text starts from (its first strong
// character), list markers, numbers and checkboxes sit on the item's leading side, the quote's
// bar on the window's leading side; the empty editor's caret sits where its placeholder is, and
// follows the direction of what is typed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include "EditorWindow.h"
#include "NuvloEditor/BlockRows.h"
#include "NuvloEditor/ContainerBlockViews.h"
#include "NuvloEditor/StyledTextView.h"
#include "OrvaneUI/Style/KitColors.h"
#include "RenderingSupport.h"

namespace nuvlo::editor::testing {
namespace {

const std::string kArabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";  // "hello world"
const std::string kHebrew = "\u05E9\u05DC\u05D5\u05DD";
const std::string kEnglish = "Hello";

// The columns of `image` (within rows `top` to `bottom`) that hold ink: pixels clearly darker
// than the background, or of the accent colour.
struct Ink {
    int left = -1;
    int right = -1;
    bool any() const { return left >= 0; }
};

Ink inkOf(const QImage& image, QRect area) {
    Ink ink;
    area = area.intersected(image.rect());
    const QColor background = image.pixelColor(area.right(), area.bottom());
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            const int difference = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                                   std::abs(pixel.blue() - background.blue());
            if (difference < 120) continue;
            if (ink.left < 0) ink.left = x;
            ink.right = x;
            break;
        }
    }
    return ink;
}

// The picture of one entry of the renderer, from the window's picture.
QRect entryArea(const RenderedPost& post, std::size_t index) {
    QWidget* entry = post.renderer->entries()[index];
    return QRect(entry->mapTo(post.window.get(), QPoint(0, 0)), entry->size());
}

std::vector<NuvloBlock> mixedPost() {
    return {paragraph(kArabic),
            bullet(kHebrew),
            numbered(kArabic),
            checkbox(kArabic, CheckboxStatus::checked),
            nestable(BlockType::quote, {paragraph(kArabic)}),
            paragraph(kEnglish),
            bullet(kEnglish)};
}

TEST(RightToLeft, ParagraphsLineUpByTheirTextAndMarkersSitOnTheirLeadingSide) {
    for (const Qt::LayoutDirection window : {Qt::RightToLeft, Qt::LeftToRight}) {
        const bool rtlWindow = window == Qt::RightToLeft;
        SCOPED_TRACE(rtlWindow ? "right-to-left window" : "left-to-right window");
        RenderedPost post(mixedPost(), 360, [&](QWidget* w) { w->setLayoutDirection(window); });
        const QImage picture = post.picture(rtlWindow ? QStringLiteral("rtl-post-rtl-window") : QStringLiteral("rtl-post-ltr-window"));
        const auto area = [&](std::size_t index) { return entryArea(post, index); };

        // The Arabic paragraph ends at the right edge and leaves the left half empty; the
        // English one starts at the left edge, whichever the window's direction.
        const Ink arabic = inkOf(picture, area(0));
        ASSERT_TRUE(arabic.any());
        EXPECT_GE(arabic.right, area(0).right() - 3);
        EXPECT_GT(arabic.left, area(0).center().x());
        const Ink english = inkOf(picture, area(5));
        ASSERT_TRUE(english.any());
        EXPECT_LE(english.left, area(5).left() + 3);
        EXPECT_LT(english.right, area(5).center().x());

        // Hebrew and Arabic items: bullet, number and checkbox on the right, the text left of them.
        for (const std::size_t index : {std::size_t(1), std::size_t(2), std::size_t(3)}) {
            SCOPED_TRACE(index);
            auto* row = qobject_cast<MarkerRow*>(post.renderer->entries()[index]);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->direction(), Qt::RightToLeft);
            const QRect marker = row->markerRect().translated(area(index).topLeft());
            EXPECT_GE(marker.right(), area(index).right() - 2);
            EXPECT_TRUE(inkOf(picture, marker.adjusted(-1, -1, 1, 1)).any());
            const Ink text = inkOf(picture, QRect(area(index).left(), area(index).top(), marker.left() - area(index).left() - 2,
                                                  area(index).height()));
            ASSERT_TRUE(text.any());
            EXPECT_GE(text.right, marker.left() - MarkerRow::kSpacing - 4);
            if (row->checkbox()) EXPECT_GE(row->checkbox()->geometry().right(), row->width() - 2);
        }
        // The English item keeps its bullet on the left.
        auto* englishRow = qobject_cast<MarkerRow*>(post.renderer->entries()[6]);
        ASSERT_NE(englishRow, nullptr);
        EXPECT_LE(englishRow->markerRect().left(), 1);
        EXPECT_TRUE(inkOf(picture, englishRow->markerRect().translated(area(6).topLeft()).adjusted(-1, -1, 1, 1)).any());

        // The quote's bar on the window's leading side.
        const QRect quote = area(4);
        const QColor accent = orvane::ui::accentColor();
        const auto isAccent = [&](int x) {
            const QColor pixel = picture.pixelColor(x, quote.center().y());
            return std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                       std::abs(pixel.blue() - accent.blue()) < 30;
        };
        EXPECT_EQ(isAccent(quote.right() - 2), rtlWindow);
        EXPECT_EQ(isAccent(quote.left() + 2), !rtlWindow);
    }
}

TEST(RightToLeft, TheEmptyEditorsCaretSitsWithItsPlaceholderAndFollowsWhatIsTyped) {
    // A right-to-left window in a left-to-right program, and a whole right-to-left program.
    for (const bool wholeApplication : {false, true}) {
        SCOPED_TRACE(wholeApplication ? "right-to-left application" : "right-to-left window");
        const QString suffix = wholeApplication ? QStringLiteral("-application") : QString();
        struct Restore {
            ~Restore() { QApplication::setLayoutDirection(Qt::LeftToRight); }
        } restore;
        NuvloEditorStore store(storageOf(NuvloBlock::defaultBlocks()));
        EditorWindow host(store, 360);
        if (wholeApplication) QApplication::setLayoutDirection(Qt::RightToLeft);
        else host.window.setLayoutDirection(Qt::RightToLeft);
        host.editor->placeholder(QString::fromStdString(kHebrew));
        TTextView* view = host.editor->textView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() / 2, 5));
        ASSERT_TRUE(view->hasFocus());
        host.settle();
        const int middle = view->viewport()->width() / 2;
        EXPECT_GT(view->cursorRect().center().x(), middle);
        // The placeholder is drawn on the right too.
        const QImage empty = host.picture(QStringLiteral("rtl-editor-empty") + suffix);
        const QRect editorArea(host.editor->mapTo(&host.window, QPoint(0, 0)), host.editor->size());
        const Ink placeholder = inkOf(empty, editorArea.adjusted(0, 0, -1, 0));
        ASSERT_TRUE(placeholder.any());
        EXPECT_GT(placeholder.left, editorArea.center().x());

        // English typed: its paragraph runs left to right, the caret after it on the left half.
        QTest::keyClicks(view, QStringLiteral("Hi"));
        EXPECT_LT(view->cursorRect().center().x(), middle);
        const Ink english = inkOf(host.picture(QStringLiteral("rtl-editor-english") + suffix), editorArea);
        ASSERT_TRUE(english.any());
        EXPECT_LT(english.right, editorArea.center().x());

        // Cleared and Arabic typed: right to left again.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_GT(view->cursorRect().center().x(), middle);
        for (const QChar character : QString::fromStdString(kArabic).left(5))
            QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString(character), Qt::NoModifier);
        EXPECT_GT(view->cursorRect().center().x(), middle);
        const Ink arabic = inkOf(host.picture(QStringLiteral("rtl-editor-arabic") + suffix), editorArea.adjusted(0, 0, -1, 0));
        ASSERT_TRUE(arabic.any());
        EXPECT_GT(arabic.left, editorArea.center().x());
        EXPECT_EQ(core::textOf(*store.blocks().front().elements()), QString::fromStdString(kArabic).left(5).toStdString());
    }
}

}  // namespace
}  // namespace nuvlo::editor::testing
