// The block editor on screen (offscreen platform), driven with real key and mouse events: the
// fit-content height, mouse-made selection reports, focus, tool tips, pasted content, images;
// and its pictures in the light and the dark palette.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "NuvloEditor/BlockEditor/BlockTextView.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/LayoutFragment.h"
#include "NuvloEditor/BlockEditor/NuvloEditor.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/ManualClock.h"
#include "OrvaneUI/Style/Environment.h"
#include "RenderingSupport.h"
#include "support/CapturingSink.h"

namespace nuvlo::editor::testing {
namespace {

using namespace std::chrono_literals;

QPalette editorPalette(bool dark) {
    QPalette palette;
    const QColor window = dark ? QColor(50, 50, 50) : QColor(236, 236, 236);
    const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Base, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
        palette.setColor(group, QPalette::Highlight, dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
    }
    return palette;
}

QImage gradient(int width, int height, QColor from, QColor to) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const double t = double(x) / std::max(1, width - 1);
        const QColor color(int(from.red() + t * (to.red() - from.red())), int(from.green() + t * (to.green() - from.green())),
                           int(from.blue() + t * (to.blue() - from.blue())));
        for (int y = 0; y < height; ++y) image.setPixelColor(x, y, color);
    }
    return image;
}

// An editor over `store` in a window on a manual clock.
class EditorWindow {
public:
    explicit EditorWindow(NuvloEditorStore& store, int width = 320, bool dark = false) {
        QApplication::setPalette(editorPalette(dark));
        window.setAutoFillBackground(true);
        orvane::ui::setEnvironment<orvane::ui::AnimationClockKey>(&window, &clock);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        editor = new NuvloEditor(store);
        layout->addWidget(editor);
        stretch = new QWidget();
        layout->addWidget(stretch, 1);
        window.resize(width, 480);
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
    }
    ~EditorWindow() { QApplication::setPalette(editorPalette(false)); }

    // Lets the queued height report arrive and the animation finish.
    void settle() {
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
        clock.advance(500ms);
        QApplication::processEvents();
    }
    // The window without the empty space below the editor.
    QImage picture(const QString& name) {
        settle();
        const QRect area(0, 0, window.width(), editor->geometry().bottom() + 13);
        QImage image = window.grab(area).toImage();
#ifdef NUVLO_SCREENSHOT_DIR
        QDir().mkpath(NUVLO_SCREENSHOT_DIR);
        image.save(QString(NUVLO_SCREENSHOT_DIR) + "/" + name + ".png");
#endif
        return image;
    }

    runtime::ManualClock clock;
    QWidget window;
    QVBoxLayout* layout = nullptr;
    NuvloEditor* editor = nullptr;
    QWidget* stretch = nullptr;
};

std::unique_ptr<SharedTextContentStorage> storageOf(std::vector<NuvloBlock> blocks) {
    return std::make_unique<SharedTextContentStorage>(std::move(blocks), 16);
}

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

    // A picture whose header was tampered into a huge canvas is refused, and the refusal logged.
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    runtime::addLogSink(sink);
    QByteArray bomb = png;
    const qsizetype header = bomb.indexOf("IHDR") + 4;
    for (int byte = 0; byte < 8; ++byte) bomb[header + byte] = char(byte % 4 == 1 ? 0x7f : 0x00);
    auto* huge = new QMimeData();
    huge->setData(QStringLiteral("image/png"), bomb);
    QApplication::clipboard()->setMimeData(huge);
    view->paste();
    const auto refused = [&] {
        for (const auto& record : sink->records())
            if (record.level == spdlog::level::err && record.text.find("pasted image refused") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(refused, 10000));
    runtime::removeLogSink(sink);
    EXPECT_EQ(attachmentsIn(), 2);
}

// The pictures a person looks at, in both palettes.
class BlockEditorPictures : public ::testing::TestWithParam<bool> {
protected:
    QString name(const char* what) const { return QStringLiteral("block-editor-%1-%2").arg(what, GetParam() ? "dark" : "light"); }
    bool dark() const { return GetParam(); }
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
    EXPECT_FALSE(image.isNull());
}

TEST_P(BlockEditorPictures, InlineCodeChips) {
    NuvloEditorStore store(storageOf({NuvloBlock::TextBlock{
        .id = nextID(),
        .elements = {text("Call "), NuvloElement::TextElement{nextID(), "init()", ElementType::inlineCode},
                     text(" before "), NuvloElement::TextElement{nextID(), "render_everything_now()", ElementType::inlineCode},
                     text(" returns.")}}}));
    EditorWindow host(store, 420, dark());
    host.picture(name("inline-code"));
}

TEST_P(BlockEditorPictures, GalleryAtTwoWidths) {
    for (int width : {260, 480}) {
        NuvloEditorStore store(storageOf({paragraph("A capture:")}));
        EditorWindow host(store, width, dark());
        store.insertImages({gradient(800, 400, QColor(255, 149, 0), QColor(88, 86, 214))});
        host.settle();
        const qreal shown = store.document()->textWidth() - 12;
        EXPECT_GE(host.editor->height(), qRound(shown / 2));
        host.picture(name(width == 260 ? "gallery-narrow" : "gallery-wide"));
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
    EXPECT_FALSE(image.isNull());
}

INSTANTIATE_TEST_SUITE_P(Palettes, BlockEditorPictures, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace nuvlo::editor::testing
