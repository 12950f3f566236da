// The block editor on screen (offscreen platform), driven with real key and mouse events: the
// fit-content height, mouse-made selection reports, focus, tool tips, pasted content, images;
// and its pictures in the light and the dark palette.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "NuvloEditor/BlockEditor/BlockTextView.h"
#include "NuvloEditor/BlockEditor/EditorColors.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/LayoutFragment.h"
#include "NuvloEditor/BlockEditor/NuvloEditor.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/ManualClock.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Style/KitColors.h"
#include "EditorWindow.h"
#include "RenderingSupport.h"
#include "support/CapturingSink.h"

namespace nuvlo::editor::testing {
namespace {

using namespace std::chrono_literals;

TEST(BlockEditorView, TypingGrowsTheEditorLineByLineAndDeletingShrinksItToItsLeastHeight) {
    NuvloEditorStore store(storageOf({}));
    EditorWindow host(store);
    NuvloEditor& editor = *host.editor;
    EXPECT_EQ(editor.height(), 30);
    EXPECT_EQ(editor.textViewHeight(), 30);  // the least height, reported once the view exists

    editor.textView()->setFocus();
    QTest::keyClicks(editor.textView(), "first");
    host.settle();
    EXPECT_EQ(editor.height(), 30);

    std::vector<int> heights{editor.height()};
    for (int line = 0; line < 4; ++line) {
        QTest::keyClick(editor.textView(), Qt::Key_Return);
        QTest::keyClicks(editor.textView(), "more");
        // The height is measured on the next turn, then animated on the clock.
        QApplication::processEvents();
        const int before = editor.height();
        host.clock.advance(100ms);
        QApplication::processEvents();
        if (line > 0) {
            EXPECT_GT(editor.height(), before);
        }
        host.settle();
        heights.push_back(editor.height());
    }
    const int lineHeight = heights[4] - heights[3];
    EXPECT_GT(lineHeight, 10);
    EXPECT_EQ(heights[3] - heights[2], lineHeight);
    EXPECT_EQ(heights[2] - heights[1], lineHeight);
    EXPECT_EQ(heights[4], qRound(store.document()->documentLayout()->documentSize().height()));

    for (int key = 0; key < 5 * 4 + 5; ++key) QTest::keyClick(editor.textView(), Qt::Key_Backspace);
    host.settle();
    EXPECT_TRUE(store.document()->isEmpty());
    EXPECT_EQ(editor.height(), 30);
}

TEST(BlockEditorView, WhileItsHeightAnimatesAGrowingEditorNeverShrinksNorMovesItsText) {
    NuvloEditorStore store(storageOf({}));
    EditorWindow host(store);
    NuvloEditor& editor = *host.editor;
    TTextView* view = editor.textView();
    view->setFocus();
    QTest::keyClicks(view, "first");
    host.settle();
    const auto firstLineTop = [&] {
        const QTextCursor start(store.document());
        return view->viewport()->mapTo(&editor, view->cursorRect(start).topLeft()).y();
    };
    const int top = firstLineTop();
    for (int line = 0; line < 4; ++line) {
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, "more");
        // Sampled on every frame of the animation, from the turn that measures the new height.
        std::vector<int> heights, tops;
        for (int frame = 0; frame < 30; ++frame) {
            QApplication::processEvents();
            heights.push_back(editor.height());
            tops.push_back(firstLineTop());
            host.clock.advance(16ms);
        }
        SCOPED_TRACE("line " + std::to_string(line + 2));
        EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end())) << ::testing::PrintToString(heights);
        EXPECT_GT(heights.back(), heights.front());
        EXPECT_EQ(tops, std::vector<int>(tops.size(), top));
    }
}

TEST(BlockEditorView, AnEditorThatFillsItsHeightTakesWhatItIsOffered) {
    NuvloEditorStore store(storageOf({paragraph("short")}));
    EditorWindow host(store);
    host.stretch->hide();
    host.editor->fillsHeight(true);
    host.settle();
    EXPECT_EQ(host.editor->height(), 480 - 24);
    EXPECT_FALSE(host.editor->config()->fitContent);
}

TEST(BlockEditorView, HeightIsReportedOnTheTurnAfterTheChangeNeverInsideIt) {
    NuvloEditorStore store(storageOf({paragraph("one")}));
    auto config = std::make_shared<NuvloTextViewConfig>();
    config->minHeight = 30;
    std::vector<qreal> reported;
    QWidget parent;
    NuvloTextViewCoordinator coordinator(store, config, [&](qreal height) { reported.push_back(height); }, {}, &parent);
    coordinator.textView()->resize(300, 30);
    parent.resize(300, 200);
    parent.show();
    EXPECT_TRUE(reported.empty());
    QApplication::processEvents();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), 30);

    reported.clear();
    QTextCursor cursor(store.document());
    cursor.movePosition(QTextCursor::End);
    for (int line = 0; line < 9; ++line) cursor.insertText(QStringLiteral("\nline"));
    EXPECT_TRUE(reported.empty());
    QApplication::processEvents();
    ASSERT_EQ(reported.size(), 1u);
    const qreal bottom = store.document()->documentLayout()->blockBoundingRect(store.document()->lastBlock()).bottom();
    EXPECT_EQ(reported.back(), std::max<qreal>(30, bottom));

    // With an inset the height grows by it above and below.
    coordinator.textView()->setTextContainerInset({0, 5});
    coordinator.updateHeight();
    EXPECT_EQ(reported.back(), bottom + 10);

    // Images inserted through the store make the view report its grown height.
    store.insertImages({gradient(600, 300, Qt::red, Qt::blue)});
    QApplication::processEvents();
    EXPECT_GT(reported.back(), bottom + 10 + 100);
}

TEST(BlockEditorView, AClickThatMovesTheCaretIsReportedOnceArrowKeysAreNot) {
    BlockViewCoordinator coordinator;
    BlockTextView* view = coordinator.textView();
    EXPECT_EQ(coordinator.textView(), view);
    EXPECT_EQ(view->delegate(), &coordinator);
    view->setPlainText(QStringLiteral("Hello world, a line of text"));
    view->resize(320, 120);
    view->show();
    QApplication::processEvents();

    std::vector<SelectionRange> reports;
    view->onSelectionRangeChanged = [&](SelectionRange range) { reports.push_back(range); };
    view->setFocus();
    for (int step = 0; step < 3; ++step) QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(view->textCursor().position(), 4);

    QTextCursor target(view->document());
    target.setPosition(10);
    const QPoint at = view->cursorRect(target).center() + QPoint(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (SelectionRange{10, 0}));
    // The same click again leaves the caret where it is: nothing to report.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(reports.size(), 1u);

    // A double-click selects the word under it and is reported like a click.
    QTextCursor word(view->document());
    word.setPosition(8);
    // As a window system delivers it: a click, then the second press as a double-click, then
    // its release.
    const QPoint onWord = view->cursorRect(word).center() + QPoint(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onWord);
    QMouseEvent secondPress(QEvent::MouseButtonDblClick, onWord, view->viewport()->mapToGlobal(onWord), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &secondPress);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onWord);
    EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("world"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (SelectionRange{6, 5}));

    view->highlightRects = {QRectF(200, 80, 20, 20)};
    const QImage picture = view->viewport()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(210, 90), QColor(Qt::red));
}

TEST(BlockEditorView, AnEmptyFragmentKeepsItsPlaceAndShowsNothing) {
    BlockViewCoordinator coordinator;
    BlockTextView* view = coordinator.textView();
    view->setPlainText(QStringLiteral("MMMMMMMM\nMMMMMMMM\nMMMMMMMM"));
    view->resize(240, 120);
    view->show();
    QTextBlock middle = view->document()->begin().next();
    QTextBlockFormat format = middle.blockFormat();
    LayoutFragment(LayoutFragment::Kind::empty).applyTo(format);
    QTextCursor(middle).setBlockFormat(format);
    QApplication::processEvents();

    const auto* layout = view->document()->documentLayout();
    const QImage picture = view->viewport()->grab().toImage();
    const auto inked = [&](const QRectF& area) {
        int count = 0;
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            for (int x = int(area.left()); x < int(area.right()); ++x) count += qGray(picture.pixel(x, y)) < 128;
        return count;
    };
    const QRectF first = layout->blockBoundingRect(view->document()->begin());
    const QRectF hidden = layout->blockBoundingRect(middle);
    EXPECT_EQ(hidden.height(), first.height());
    EXPECT_GT(inked(first), 20);
    EXPECT_EQ(inked(hidden), 0);
    EXPECT_GT(inked(layout->blockBoundingRect(middle.next())), 20);

    // Text typed into it and around it stays hidden; given the plain fragment again, it shows.
    const auto inkedAfter = [&](const std::function<void()>& change) {
        change();
        QApplication::processEvents();
        const QImage after = view->viewport()->grab().toImage();
        const QRectF area = layout->blockBoundingRect(view->document()->begin().next());
        int count = 0;
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            for (int x = int(area.left()); x < int(area.right()); ++x) count += qGray(after.pixel(x, y)) < 128;
        return count;
    };
    EXPECT_EQ(inkedAfter([&] { QTextCursor(middle).insertText(QStringLiteral("MMM")); }), 0);
    EXPECT_EQ(inkedAfter([&] { QTextCursor(view->document()).insertText(QStringLiteral("M")); }), 0);
    EXPECT_GT(inkedAfter([&] {
                  QTextBlockFormat shown = middle.blockFormat();
                  LayoutFragment(LayoutFragment::Kind::block).applyTo(shown);
                  QTextCursor(middle).setBlockFormat(shown);
              }),
              20);
}

TEST(BlockEditorView, FocusIsTrackedAndToolTipsSayTooltip) {
    NuvloEditorStore store(storageOf({paragraph("plain ")}));
    EditorWindow host(store);
    auto* other = new QLineEdit();
    host.layout->addWidget(other);
    QTextCursor cursor(store.document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat tipped;
    tipped.setToolTip(QStringLiteral("a link's own tip"));
    cursor.insertText(QStringLiteral("tipped"), tipped);
    host.settle();

    TTextView* view = host.editor->textView();
    QTextCursor inside(store.document());
    inside.setPosition(8);
    EXPECT_EQ(view->toolTipAt(view->cursorRect(inside).center()), QStringLiteral("Tooltip"));
    inside.setPosition(2);
    EXPECT_EQ(view->toolTipAt(view->cursorRect(inside).center()), QString());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
    EXPECT_TRUE(view->hasFocus());
    EXPECT_TRUE(host.editor->isFocused());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(host.editor->isFocused());
}

TEST(BlockEditorView, PastedContentArrivesAsPlainTextOrImagesOnly) {
    NuvloEditorStore store(storageOf({paragraph("")}));
    EditorWindow host(store);
    TTextView* view = host.editor->textView();
    view->setFocus();

    auto* markup = new QMimeData();
    markup->setHtml(QStringLiteral("<b style='color:red'>loud</b><img src='file:///etc/passwd'>"));
    markup->setText(QStringLiteral("loud") + QChar::ObjectReplacementCharacter);
    QApplication::clipboard()->setMimeData(markup);
    view->paste();
    EXPECT_EQ(store.document()->toPlainText(), QStringLiteral("loud"));
    const QTextCharFormat format = store.document()->begin().begin().fragment().charFormat();
    EXPECT_NE(format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush));

    auto* htmlOnly = new QMimeData();
    htmlOnly->setHtml(QStringLiteral("<i>nothing</i>"));
    QApplication::clipboard()->setMimeData(htmlOnly);
    view->paste();
    EXPECT_EQ(store.document()->toPlainText(), QStringLiteral("loud"));

    const auto attachmentsIn = [&] { return store.document()->toRawText().count(QChar::ObjectReplacementCharacter); };
    auto* picture = new QMimeData();
    picture->setImageData(gradient(40, 20, Qt::green, Qt::blue));
    QApplication::clipboard()->setMimeData(picture);
    view->paste();
    EXPECT_EQ(attachmentsIn(), 1);
    QTextCursor last(store.document());
    last.movePosition(QTextCursor::End);
    EXPECT_TRUE(NuvloGalleryAttachment::of(last.charFormat()));

    // Encoded pictures are decoded off the main thread, within the pixel limit.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    gradient(30, 30, Qt::red, Qt::yellow).save(&buffer, "PNG");
    auto* encoded = new QMimeData();
    encoded->setData(QStringLiteral("image/png"), png);
    QApplication::clipboard()->setMimeData(encoded);
    view->paste();
    EXPECT_TRUE(QTest::qWaitFor([&] { return attachmentsIn() == 2; }, 10000));

    // A valid picture (its checksum right) whose header declares a huge canvas is refused by
    // the pixel limit, the refusal logged and told.
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    runtime::addLogSink(sink);
    const QByteArray bomb = pngDeclaring(png, 0x7f00, 0x7f00);
    QByteArray readable = bomb;
    QBuffer device(&readable);
    EXPECT_EQ(QImageReader(&device).size(), QSize(0x7f00, 0x7f00));  // a reader accepts its header
    auto* huge = new QMimeData();
    huge->setData(QStringLiteral("image/png"), bomb);
    QApplication::clipboard()->setMimeData(huge);
    view->paste();
    const auto refused = [&] {
        for (const auto& record : sink->records())
            if (record.level == spdlog::level::err && record.text.find("pasted image refused") != std::string::npos &&
                record.text.find("declares 32512 x 32512 pixels") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(refused, 10000));
    runtime::removeLogSink(sink);
    EXPECT_EQ(attachmentsIn(), 2);
    EXPECT_FALSE(host.editor->notice().isEmpty());
}

// The pictures a person looks at, in both palettes.
class BlockEditorPictures : public ::testing::TestWithParam<bool> {
protected:
    QString name(const char* what) const { return QStringLiteral("block-editor-%1-%2").arg(what, GetParam() ? "dark" : "light"); }
    bool dark() const { return GetParam(); }
    QColor background() const { return editorPalette(dark()).color(QPalette::Window); }

    // A paragraph's rectangle in the window's picture.
    static QRect blockRect(EditorWindow& host, const QTextBlock& block) {
        TTextView* view = host.editor->textView();
        const QRect inView = view->document()->documentLayout()->blockBoundingRect(block).toAlignedRect();
        return inView.translated(view->viewport()->mapTo(&host.window, QPoint(0, 0)));
    }
    // The line of the character at `position`, from its left edge `width` wide, in the picture.
    static QRect characterRect(EditorWindow& host, int position, int width) {
        TTextView* view = host.editor->textView();
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        const QRect caret = view->cursorRect(cursor);
        return QRect(view->viewport()->mapTo(&host.window, caret.topLeft()), QSize(width, caret.height()));
    }
    static bool near(QColor a, QColor b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
    static int pixelsNear(const QImage& image, const QRect& area, QColor color, int tolerance = 16) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) count += near(image.pixelColor(x, y), color, tolerance);
        return count;
    }
    // Rows of `area` holding a pixel that stands out from the background.
    int inkedRows(const QImage& image, const QRect& area) const {
        int rows = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            bool inked = false;
            for (int x = area.left(); x <= area.right() && !inked; ++x) inked = !near(image.pixelColor(x, y), background(), 60);
            rows += inked;
        }
        return rows;
    }
};

TEST_P(BlockEditorPictures, Headings) {
    std::vector<NuvloBlock> blocks;
    const BlockType levels[] = {BlockType::h1, BlockType::h2, BlockType::h3, BlockType::h4, BlockType::h5, BlockType::h6};
    for (int level = 0; level < 6; ++level) blocks.push_back(heading(levels[level], "Heading " + std::to_string(level + 1)));
    blocks.push_back(paragraph("Body text at the base size."));
    NuvloEditorStore store(storageOf(blocks));
    EditorWindow host(store, 360, dark());
    const QImage image = host.picture(name("headings"));
    EXPECT_GT(host.editor->height(), 6 * 20);
    // Every paragraph is drawn, each heading level's letters taller than the next ones'.
    std::vector<int> letterHeights;
    for (QTextBlock block = store.document()->begin(); block.isValid(); block = block.next())
        letterHeights.push_back(inkedRows(image, blockRect(host, block)));
    ASSERT_EQ(letterHeights.size(), 7u);
    for (int height : letterHeights) EXPECT_GT(height, 8);
    EXPECT_GT(letterHeights[0], letterHeights[2]);
    EXPECT_GT(letterHeights[2], letterHeights[4]);
    EXPECT_GT(letterHeights[4], letterHeights[6]);
}

TEST_P(BlockEditorPictures, InlineCodeChips) {
    NuvloEditorStore store(storageOf({NuvloBlock::TextBlock{
        .id = nextID(),
        .elements = {text("Call "), NuvloElement::TextElement{nextID(), "init()", ElementType::inlineCode},
                     text(" before "), NuvloElement::TextElement{nextID(), "render_everything_now()", ElementType::inlineCode},
                     text(" returns.")}}}));
    EditorWindow host(store, 420, dark());
    const QImage image = host.picture(name("inline-code"));
    // Each chip is an indigo box of its own width where its character stands, text beside it.
    const QString text = store.document()->toRawText();
    int chips = 0;
    for (int position = 0; position < text.size(); ++position) {
        if (text[position] != QChar::ObjectReplacementCharacter) continue;
        ++chips;
        const QRect chip = characterRect(host, position, int(AttachmentView::kWidth)).adjusted(2, 2, -2, -2);
        EXPECT_GT(pixelsNear(image, chip, systemIndigo()), chip.width() * chip.height() / 3) << "chip " << chips;
        EXPECT_EQ(pixelsNear(image, QRect(chip.left() - 5, chip.top(), 3, chip.height()), systemIndigo()), 0) << "chip " << chips;
    }
    EXPECT_EQ(chips, 2);
    EXPECT_GT(inkedRows(image, characterRect(host, 0, 30)), 6);
}

TEST_P(BlockEditorPictures, GalleryAtTwoWidths) {
    for (int width : {260, 480}) {
        NuvloEditorStore store(storageOf({paragraph("A capture:")}));
        EditorWindow host(store, width, dark());
        store.insertImages({gradient(800, 400, QColor(255, 149, 0), QColor(88, 86, 214))});
        host.settle();
        const qreal shown = store.document()->textWidth() - 12;
        EXPECT_GE(host.editor->height(), qRound(shown / 2));
        const QImage image = host.picture(name(width == 260 ? "gallery-narrow" : "gallery-wide"));
        // The picture at the text's width less 12, its colours running from orange to indigo.
        const QString text = store.document()->toRawText();
        const QRect picture = characterRect(host, int(text.indexOf(QChar::ObjectReplacementCharacter)), qRound(shown));
        EXPECT_NEAR(picture.height(), shown / 2, 2);
        const int middle = picture.center().y();
        EXPECT_TRUE(near(image.pixelColor(picture.left() + 2, middle), QColor(255, 149, 0), 12));
        EXPECT_TRUE(near(image.pixelColor(picture.right() - 2, middle), QColor(88, 86, 214), 12));
        EXPECT_TRUE(near(image.pixelColor(picture.center()), QColor(171, 117, 107), 16));
        EXPECT_TRUE(near(image.pixelColor(picture.right() + 8, middle), background(), 4));
    }
}

TEST_P(BlockEditorPictures, Placeholder) {
    NuvloEditorStore store(storageOf({}));
    EditorWindow host(store, 320, dark());
    host.editor->placeholder(QStringLiteral("Write a note…"));
    EXPECT_TRUE(host.editor->showsPlaceholder());
    const QImage image = host.picture(name("placeholder"));
    // The hint sits 8 down and 4 in from the editor's corner.
    const QPoint corner = host.editor->geometry().topLeft();
    bool inked = false;
    for (int x = 0; x < 40 && !inked; ++x)
        for (int y = 0; y < 14 && !inked; ++y) inked = image.pixelColor(corner + QPoint(4 + x, 8 + y)) != image.pixelColor(corner + QPoint(2, 2));
    EXPECT_TRUE(inked);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(image.pixelColor(corner + QPoint(6, y)), image.pixelColor(corner + QPoint(2, 2)));

    host.editor->textView()->setFocus();
    QTest::keyClick(host.editor->textView(), Qt::Key_A);
    EXPECT_FALSE(host.editor->showsPlaceholder());
}

TEST_P(BlockEditorPictures, DividerAndGalleryParagraph) {
    NuvloEditorStore store(storageOf({paragraph("Above the rule"), paragraph(""), paragraph("Below the rule"),
                                      NuvloBlock::GalleryBlock{.id = nextID()}}));
    // The gallery paragraph gets some text so its painted background shows.
    QTextCursor cursor(store.document());
    cursor.setPosition(store.document()->lastBlock().position());
    cursor.insertText(QStringLiteral("Gallery paragraph"));
    QTextCharFormat divider;
    divider.setObjectType(kDividerObject);
    cursor.setPosition(store.document()->begin().next().position());
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), divider);
    EditorWindow host(store, 360, dark());
    const QImage image = host.picture(name("divider"));
    // A rule of one grey row across the divider's paragraph, halfway down.
    const QRect rule = blockRect(host, store.document()->begin().next());
    int longest = 0;
    for (int y = rule.top(); y <= rule.bottom(); ++y)
        longest = std::max(longest, pixelsNear(image, QRect(rule.left(), y, rule.width(), 1), orvane::ui::systemGray(), 24));
    EXPECT_GT(longest, rule.width() * 9 / 10);
    EXPECT_LE(inkedRows(image, rule), 2);
    // The gallery paragraph's rounded indigo background behind its text.
    const QRect gallery = blockRect(host, store.document()->lastBlock());
    EXPECT_GT(pixelsNear(image, gallery, systemIndigo()), gallery.width() * gallery.height() / 8);
    EXPECT_EQ(pixelsNear(image, rule, systemIndigo()), 0);
}

INSTANTIATE_TEST_SUITE_P(Palettes, BlockEditorPictures, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace nuvlo::editor::testing
