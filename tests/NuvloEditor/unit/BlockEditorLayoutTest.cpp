// The block editor's geometry: the fragment table and background, the gallery attachment's
// bounds and its scaled copy, the inline-code chip, the divider fragment, the text view's
// height rule and the editor's shared config.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "NuvloEditor/BlockEditor/BlockParagraph.h"
#include "NuvloEditor/BlockEditor/DividerLayoutFragment.h"
#include "NuvloEditor/BlockEditor/GalleryImageAttchmentCell.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/LayoutFragment.h"
#include "NuvloEditor/BlockEditor/NuvloEditor.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloTextView.h"
#include "NuvloEditor/BlockEditor/SharedTextContentStorage.h"
#include "NuvloRuntime/Logging.h"
#include "support/CapturingSink.h"

namespace nuvlo::editor::testing {
namespace {

using Kind = LayoutFragment::Kind;
using Padding = std::optional<qreal>;

TEST(BlockEditorLayout, FragmentTable) {
    struct Case {
        const char* name;
        LayoutFragment fragment;
        Padding leading, trailing, top, bottom;
        bool paintsBackground, showsText;
    };
    LayoutFragment withoutActions(Kind::nuvloText);
    withoutActions.setShowActions(false);
    LayoutFragment deepGallery(Kind::gallery);
    deepGallery.setCommentDepth(2);
    const std::vector<Case> cases{
        {"text with actions", LayoutFragment(Kind::nuvloText), 40, {}, {}, {}, false, true},
        {"text without actions", withoutActions, 0, {}, {}, {}, false, true},
        {"block", LayoutFragment(Kind::block), {}, {}, {}, {}, false, true},
        {"empty", LayoutFragment(Kind::empty), {}, {}, {}, {}, false, false},
        {"gallery", LayoutFragment(Kind::gallery), 0, 50, 6, 6, true, true},
        {"gallery at depth 2", deepGallery, 40, 50, 6, 6, true, true},
        {"inline code", LayoutFragment(Kind::inlineCode), {}, {}, {}, {}, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.fragment.leadingPadding(), test.leading);
        EXPECT_EQ(test.fragment.trailingPadding(), test.trailing);
        EXPECT_EQ(test.fragment.topMargin(), test.top);
        EXPECT_EQ(test.fragment.bottomMargin(), test.bottom);
        EXPECT_EQ(test.fragment.paintsBackground(), test.paintsBackground);
        EXPECT_EQ(test.fragment.showsText(), test.showsText);
    }
}

TEST(BlockEditorLayout, BackgroundGrowsTheLinesAndRoundsItsCorners) {
    struct Case {
        QRectF lines, background;
        qreal radius;
    };
    const std::vector<Case> cases{
        {{0, 0, 100, 20}, {-3, -3, 106, 26}, 13},
        {{0, 0, 200, 60}, {-3, -3, 206, 66}, 20},
        {{10, 5, 4, 100}, {7, 2, 10, 106}, 5},
    };
    for (const auto& test : cases) {
        const QRectF background = LayoutFragment::backgroundRect(test.lines);
        EXPECT_EQ(background, test.background);
        EXPECT_EQ(LayoutFragment::cornerRadius(background), test.radius);
    }
    // Without lines nothing is painted and the surface is the paragraph's own.
    EXPECT_TRUE(LayoutFragment::backgroundRect(QRectF()).isNull());
    const QRectF base(0, 0, 300, 18);
    EXPECT_EQ(LayoutFragment(Kind::gallery).renderingSurfaceBounds(base, QRectF()), base);
    EXPECT_EQ(LayoutFragment(Kind::inlineCode).renderingSurfaceBounds(base, {0, 0, 100, 20}), QRectF(-3, -3, 303, 26));
    EXPECT_EQ(LayoutFragment(Kind::block).renderingSurfaceBounds(base, {0, 0, 100, 20}), base);
}

TEST(BlockEditorLayout, GalleryBoundsFollowTheContainerAndKeepTheAspect) {
    const QRectF proposed(0, 0, 512, 17);
    struct Case {
        const char* name;
        QImage image;
        std::optional<qreal> container;
        QRectF bounds;
    };
    const std::vector<Case> cases{
        {"800x400 in 512", QImage(800, 400, QImage::Format_RGB32), 512, {0, 0, 500, 250}},
        {"800x400 in 212", QImage(800, 400, QImage::Format_RGB32), 212, {0, 0, 200, 100}},
        {"small image scaled up", QImage(100, 50, QImage::Format_RGB32), 512, {0, 0, 500, 250}},
        {"no image", QImage(), 512, proposed},
        {"no container", QImage(800, 400, QImage::Format_RGB32), std::nullopt, proposed},
        {"no pixels", QImage(0, 400, QImage::Format_RGB32), 512, proposed},
        {"container narrower than the inset", QImage(800, 400, QImage::Format_RGB32), 8, {0, 0, 0, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(NuvloGalleryAttachment(test.image).attachmentBounds(test.container, proposed), test.bounds);
    }
}

TEST(BlockEditorLayout, GalleryKeepsACopyAtTheShownSizeAndRescalesOnlyWhenWider) {
    QImage screen(2560, 1440, QImage::Format_RGB32);
    screen.fill(Qt::darkCyan);
    NuvloGalleryAttachment attachment(screen);
    EXPECT_EQ(attachment.shownCopy({500, 281}).size(), QSize(500, 281));
    EXPECT_EQ(attachment.shownCopy({300, 169}).size(), QSize(500, 281));  // narrower: the copy scales down
    EXPECT_EQ(attachment.shownCopy({800, 450}).size(), QSize(800, 450));
    // Drawing uses the copy, never the full picture.
    QImage canvas(400, 225, QImage::Format_RGB32);
    QPainter painter(&canvas);
    GalleryAttachmentView(&attachment).draw(painter, QRectF(0, 0, 400, 225));
    painter.end();
    EXPECT_EQ(attachment.cachedCopy().width(), 800);
    EXPECT_EQ(canvas.pixelColor(200, 100), QColor(Qt::darkCyan));
}

TEST(BlockEditorLayout, InlineCodeChipIs66WideAndALineHighPlusTwo) {
    const qreal lineHeight = QFontMetricsF(QApplication::font()).height();
    struct Case {
        const char* name;
        std::optional<QByteArray> contents;
        QString text;
    };
    const std::vector<Case> cases{
        {"code", QByteArray("abc"), QStringLiteral("abc")},
        {"wider than the chip", QByteArray("a_very_long_function_name()"), QStringLiteral("a_very_long_function_name()")},
        {"no contents", std::nullopt, QString()},
        {"not UTF-8", QByteArray("\xff\xfe\x41"), QString()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const InlineCodeAttachment attachment(test.contents);
        const AttachmentView view(&attachment);
        EXPECT_EQ(view.attributedText(), test.text);
        EXPECT_EQ(view.intrinsicContentSize(), QSizeF(66, lineHeight + 2));
    }
    EXPECT_EQ(AttachmentView(nullptr).intrinsicContentSize(), QSizeF(66, lineHeight + 2));
}

TEST(BlockEditorLayout, ChipTextIsCentredAndCutAtTheEdges) {
    // Long code drawn on a wide canvas: nothing of it lands outside the chip.
    QImage canvas(200, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    const InlineCodeAttachment attachment(QByteArray("WWWWWWWWWWWWWWWWWWWW"));
    QPainter painter(&canvas);
    AttachmentView(&attachment).draw(painter, QRectF(67, 5, 66, 20));
    painter.end();
    for (int y = 0; y < canvas.height(); ++y) {
        EXPECT_EQ(canvas.pixelColor(60, y).alpha(), 0);
        EXPECT_EQ(canvas.pixelColor(140, y).alpha(), 0);
    }
    EXPECT_GT(canvas.pixelColor(100, 15).alpha(), 0);
}

TEST(BlockEditorLayout, DividerRuleRunsHalfwayDownAcrossTheFrame) {
    DividerLayoutFragment fragment;
    const QRectF base(0, 0, 120, 20);
    EXPECT_EQ(fragment.leadingPadding(), 0);
    EXPECT_EQ(fragment.renderingSurfaceBounds(base), base);
    QImage canvas(120, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    fragment.draw(painter, {0, 0}, base);
    painter.end();
    for (int x : {0, 60, 119}) {
        EXPECT_GT(canvas.pixelColor(x, 10).alpha(), 0);
        EXPECT_EQ(canvas.pixelColor(x, 9).alpha(), 0);
        EXPECT_EQ(canvas.pixelColor(x, 11).alpha(), 0);
    }
    fragment.width = 50;
    EXPECT_EQ(fragment.leadingPadding(), 50);
    EXPECT_EQ(fragment.renderingSurfaceBounds(base), QRectF(10, 0, 50, 20));
}

TEST(BlockEditorLayout, DrawingLinesGoToTheDebugLogNotToStandardOutput) {
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    runtime::addLogSink(sink);
    QImage canvas(100, 60, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    GalleryImageAttchmentCell cell;
    cell.drawWithFrame(painter, QRectF(0, 0, 10, 10));
    EXPECT_EQ(cell.drawingRectForBounds(QRectF(1, 2, 30, 40)), QRectF(1, 2, 30, 40));
    cell.highlight(true, QRectF(0, 0, 5, 5));
    const QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, {});
    EXPECT_TRUE(cell.trackMouse(press, QRectF(0, 0, 10, 10), nullptr, true));
    GalleryAttachmentView(nullptr).draw(painter, QRectF(0, 0, 50, 25));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::blue));

    std::vector<std::string> lines;
    for (const auto& record : sink->records()) {
        if (record.logger != "NuvloEditor") continue;
        EXPECT_EQ(record.level, spdlog::level::debug);
        lines.push_back(record.text);
    }
    runtime::removeLogSink(sink);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "drawing GalleryImageAttchmentCell",
                         "drawingRect forBounds (1, 2, 30, 40)",
                         "highlight with frame (0, 0, 5, 5)",
                         "trackMouse(with mouse event at (3, 3), in (0, 0, 10, 10), of nil, untilMouseUp true)",
                         "draw in (0, 0, 50, 25)",
                     }));
}

TEST(BlockEditorLayout, ABlockParagraphHasOnePlainChildWithItsText) {
    const BlockParagraph paragraph(QTextDocumentFragment::fromPlainText(QStringLiteral("some text")));
    const auto children = paragraph.childElements();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children.front().toPlainText(), QStringLiteral("some text"));
}

TEST(BlockEditorLayout, HeightIsTheContentAndInsetNeverBelowTheLeast) {
    struct Case {
        qreal contentBottom, inset, minHeight, height;
    };
    const std::vector<Case> cases{
        {17, 0, 30, 30}, {170, 0, 30, 170}, {170, 5, 30, 180}, {0, 0, 30, 30}, {0, 20, 30, 40}, {30, 0, 30, 30},
    };
    for (const auto& test : cases)
        EXPECT_EQ(NuvloTextViewCoordinator::measuredHeight(test.contentBottom, test.inset, test.minHeight), test.height);
}

TEST(BlockEditorLayout, EditorsSharingAConfigChangeTogether) {
    NuvloEditorStore store(SharedTextContentStorage::restored());
    auto config = std::make_shared<NuvloEditor::Config>();
    NuvloEditor first(store, config);
    NuvloEditor second(store, config);
    EXPECT_EQ(config->minHeight, 30);
    EXPECT_TRUE(config->fitContent);
    EXPECT_TRUE(config->placeholder.isEmpty());
    EXPECT_FALSE(first.showsPlaceholder());

    first.minHeight(44).placeholder(QStringLiteral("Write something"));
    EXPECT_EQ(second.config()->minHeight, 44);
    EXPECT_TRUE(second.showsPlaceholder());
    second.applyConfig();
    EXPECT_EQ(second.height(), 44);

    first.fillsHeight(true);
    EXPECT_FALSE(second.config()->fitContent);
    first.fillsHeight(false);
    EXPECT_TRUE(second.config()->fitContent);
}

}  // namespace
}  // namespace nuvlo::editor::testing
