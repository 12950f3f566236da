// The block editor's text: blocks written as typed paragraphs and runs, heading fonts, inline
// code as chips, the store's block conversions and image insertion, and the fragment choice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "../EditorTestSupport.h"
#include "NuvloCore/Document/BlockConversions.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"
#include "NuvloEditor/BlockEditor/InlineCodeAttachment.h"
#include "NuvloEditor/BlockEditor/NuvloEditorStore.h"
#include "NuvloEditor/BlockEditor/NuvloGalleryAttachment.h"
#include "NuvloEditor/BlockEditor/SharedTextContentStorage.h"
#include "NuvloRuntime/Logging.h"
#include "support/CapturingSink.h"

namespace nuvlo::editor::testing {
namespace {

// One run of the document: its text, element type and the block type of its paragraph.
struct TypedRun {
    std::string text;
    std::string elementType;
    std::string blockType;
    bool operator==(const TypedRun&) const = default;
};

void PrintTo(const TypedRun& run, std::ostream* out) {
    *out << "{\"" << run.text << "\", " << run.elementType << ", " << run.blockType << "}";
}

std::string property(const QTextFormat& format, int id) { return format.property(id).toString().toStdString(); }

// The runs as stored, each paragraph's closing line feed as a run of its own.
std::vector<TypedRun> typedRuns(const QTextDocument& document) {
    std::vector<TypedRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::string blockType = property(block.blockFormat(), kBlockTypeProperty);
        if (blockType.empty()) continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const auto format = it.fragment().charFormat();
            runs.push_back({visibleTextToStored(it.fragment().text(), format).toStdString(),
                            property(format, kElementTypeProperty), blockType});
        }
        runs.push_back({"\n", property(block.charFormat(), kElementTypeProperty), blockType});
    }
    return runs;
}

NuvloBlock galleryBlock() { return NuvloBlock::GalleryBlock{.id = nextID()}; }

NuvloElement inlineCode(std::string code) {
    return NuvloElement::TextElement{nextID(), std::move(code), ElementType::inlineCode};
}

TEST(BlockEditorText, RebuildWritesOneTypedParagraphPerBlock) {
    struct Case {
        const char* name;
        std::vector<NuvloBlock> blocks;
        std::vector<TypedRun> runs;
    };
    const std::vector<Case> cases{
        {"empty list", {}, {}},
        {"divider", {NuvloBlock::DividerBlock{.id = "d"}}, {{"\n", "text", "hr"}}},
        {"bold run",
         {NuvloBlock::TextBlock{.id = "p", .elements = {text("Hello"), styled(ElementType::bold, {text("world")})}}},
         {{"Hello", "text", "rich_texts"}, {"world", "bold", "rich_texts"}, {"\n", "text", "rich_texts"}}},
        {"empty element adds nothing",
         {NuvloBlock::TextBlock{.id = "p", .elements = {text(""), text("a")}}},
         {{"a", "text", "rich_texts"}, {"\n", "text", "rich_texts"}}},
        {"two blocks", {heading(BlockType::h2, "Title"), paragraph("Body")},
         {{"Title", "text", "h2"}, {"\n", "text", "h2"}, {"Body", "text", "rich_texts"}, {"\n", "text", "rich_texts"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SharedTextContentStorage storage(test.blocks, 16);
        EXPECT_EQ(typedRuns(*storage.textStorage()), test.runs);
        if (test.blocks.empty()) {
            EXPECT_TRUE(storage.textStorage()->isEmpty());
        }
    }
}

TEST(BlockEditorText, ABlockOfAnUnknownKindKeepsAnUntypedParagraphBetweenItsNeighbours) {
    const auto unknown = core::coding::decodeJSON<NuvloBlock>(R"({"id":"u","type":"hologram","indent":0})");
    ASSERT_FALSE(unknown.type());
    SharedTextContentStorage storage({paragraph("before"), unknown, heading(BlockType::h2, "after")}, 16);
    const QTextDocument& document = *storage.textStorage();
    ASSERT_EQ(document.blockCount(), 3);
    const QTextBlock middle = document.begin().next();
    EXPECT_EQ(middle.text(), QString());
    EXPECT_EQ(blockTypeOf(middle), std::nullopt);
    EXPECT_EQ(middle.charFormat().font().pixelSize(), 16);
    EXPECT_EQ(typedRuns(document), (std::vector<TypedRun>{{"before", "text", "rich_texts"},
                                                          {"\n", "text", "rich_texts"},
                                                          {"after", "text", "h2"},
                                                          {"\n", "text", "h2"}}));
}

TEST(BlockEditorText, RestoredStorageHoldsOneEmptyParagraph) {
    const auto storage = SharedTextContentStorage::restored();
    EXPECT_EQ(storage->baseFontSize(), 16);
    EXPECT_EQ(typedRuns(*storage->textStorage()), (std::vector<TypedRun>{{"\n", "text", "rich_texts"}}));
    EXPECT_EQ(storage->storedText(), QStringLiteral("\n"));
}

TEST(BlockEditorText, HeadingFontsScaleTheBodySize) {
    struct Case {
        const char* blockType;
        qreal pixelSize;
        QFont::Weight weight;
    };
    const std::vector<Case> cases{
        {"h1", 32, QFont::Bold},      {"h2", 28, QFont::Bold},   {"h3", 24, QFont::DemiBold},
        {"h4", 22, QFont::DemiBold},  {"h5", 20, QFont::Medium}, {"h6", 18, QFont::Medium},
        {"rich_texts", 16, QFont::Normal}, {"code", 16, QFont::Normal}, {"", 16, QFont::Normal},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.blockType);
        EXPECT_EQ(paragraphFont(QString::fromLatin1(test.blockType), 16), (ParagraphFont{test.pixelSize, test.weight}));
    }
    // What the layout gets: an h3 paragraph in 24 px semibold, a paragraph in 16 px regular.
    SharedTextContentStorage storage({heading(BlockType::h3, "Section"), paragraph("Body")}, 16);
    const QTextBlock h3 = storage.textStorage()->begin();
    const QFont h3Font = h3.begin().fragment().charFormat().font();
    EXPECT_EQ(h3Font.pixelSize(), 24);
    EXPECT_EQ(h3Font.weight(), QFont::DemiBold);
    const QFont bodyFont = h3.next().begin().fragment().charFormat().font();
    EXPECT_EQ(bodyFont.pixelSize(), 16);
    EXPECT_EQ(bodyFont.weight(), QFont::Normal);
}

TEST(BlockEditorText, InlineCodeIsOneChipWhoseStoredTextKeepsTheCode) {
    SharedTextContentStorage storage(
        {NuvloBlock::TextBlock{.id = "p", .elements = {text("run "), inlineCode("abc"), text(" now")}}}, 16);
    const QTextDocument& document = *storage.textStorage();
    EXPECT_EQ(document.toPlainText(), QStringLiteral("run ") + QChar::ObjectReplacementCharacter + QStringLiteral(" now"));
    EXPECT_EQ(storage.storedText(), QStringLiteral("run abc now\n"));
    const auto runs = typedRuns(document);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1], (TypedRun{"abc", "inline_code", "rich_texts"}));
    QTextCursor chip(storage.textStorage());
    chip.setPosition(5);
    const auto attachment = InlineCodeAttachment::of(chip.charFormat());
    ASSERT_TRUE(attachment.has_value());
    EXPECT_EQ(attachment->contents(), QByteArray("abc"));
}

TEST(BlockEditorText, AnEmojiReplacingTwoCharactersChangesNoLength) {
    QTextDocument document;
    document.documentLayout();  // edits are reported to a laid-out document, as a view's is
    QTextCursor(&document).insertText(QStringLiteral("ab"));
    int removed = -1, added = -1;
    QObject::connect(&document, &QTextDocument::contentsChange, [&](int, int charsRemoved, int charsAdded) {
        removed = charsRemoved;
        added = charsAdded;
    });
    QTextCursor cursor(&document);
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromUtf8("\xF0\x9F\x98\x80"));  // two UTF-16 code units
    EXPECT_EQ(added - removed, 0);
    EXPECT_EQ(added, 2);
}

// Blocks compared by what the conversions keep: kind, type, and element texts; ids are new.
std::vector<std::pair<std::string, std::vector<std::string>>> shapeOf(const std::vector<NuvloBlock>& blocks) {
    std::vector<std::pair<std::string, std::vector<std::string>>> shape;
    for (const auto& block : blocks) {
        std::vector<std::string> texts;
        if (const auto* elements = block.elements())
            for (const auto& element : *elements) texts.push_back(element.text());
        shape.emplace_back(std::string(core::block::rawValue(*block.type())), std::move(texts));
    }
    return shape;
}

TEST(BlockEditorStore, BlocksWrittenAndReadBackMatchTheConversionsOverTheCorpus) {
    NuvloEditorStore store(SharedTextContentStorage::restored());
    for (const auto& [name, blocks] : corpusPosts()) {
        SCOPED_TRACE(name);
        store.setBlocks(blocks);
        const auto expected = core::blocksFromAttributedText(core::attributedTextFromBlocks(blocks, 12));
        EXPECT_EQ(shapeOf(store.blocks()), shapeOf(expected));
        EXPECT_FALSE(expected.empty());
    }
    // Headings and paragraphs of one run each come back with their types and texts.
    const std::vector<NuvloBlock> plain{heading(BlockType::h1, "Title"), paragraph("First line"),
                                        heading(BlockType::h4, "Small")};
    store.setBlocks(plain);
    const auto readBack = store.blocks();
    ASSERT_EQ(readBack.size(), plain.size());
    for (std::size_t index = 0; index < plain.size(); ++index) {
        EXPECT_EQ(readBack[index].type(), plain[index].type());
        EXPECT_EQ(core::textOf(*readBack[index].elements()), core::textOf(*plain[index].elements()));
    }
}

TEST(BlockEditorStore, BlocksWrittenCarryNoBlockTypeSoEveryParagraphGetsThePlainFragment) {
    NuvloEditorStore store(std::make_unique<SharedTextContentStorage>(
        std::vector<NuvloBlock>{paragraph("before"), galleryBlock(), paragraph("after")}, 16));
    const QTextDocument& document = *store.document();
    std::vector<LayoutFragment::Kind> kinds;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        kinds.push_back(store.textLayoutFragment(block.position()).kind());
    using Kind = LayoutFragment::Kind;
    EXPECT_EQ(kinds, (std::vector{Kind::block, Kind::gallery, Kind::block}));
    // The gallery paragraph's format carries the fragment's margins.
    const QTextBlockFormat galleryFormat = document.begin().next().blockFormat();
    EXPECT_EQ(galleryFormat.topMargin(), 6);
    EXPECT_EQ(galleryFormat.rightMargin(), 50);

    store.setBlocks({paragraph("one"), galleryBlock()});
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        EXPECT_EQ(store.textLayoutFragment(block.position()).kind(), Kind::block);
}

struct CountingDelegate : NuvloEditorStoreDelegate {
    int calls = 0;
    void editorStoreDidChangeContent() override { ++calls; }
};

QImage filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST(BlockEditorStore, InsertedImagesAreAttachmentsAtTheEndEachItsOwnStep) {
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    runtime::addLogSink(sink);
    NuvloEditorStore store(std::make_unique<SharedTextContentStorage>(std::vector{paragraph("text")}, 16));
    CountingDelegate delegate;
    store.setDelegate(&delegate);
    QTextCursor selection(store.document());
    selection.setPosition(1);  // the selection does not decide where images go

    const QImage red = filled(80, 40, Qt::red), blue = filled(40, 80, Qt::blue);
    store.insertImages({red, blue});
    EXPECT_EQ(delegate.calls, 1);
    const QString text = store.document()->toRawText();
    // The first picture starts a line of its own after the text.
    ASSERT_EQ(text, QStringLiteral("text") + QChar::LineSeparator + QChar::ObjectReplacementCharacter +
                        QChar::ObjectReplacementCharacter);
    std::vector<QImage> images;
    for (int position : {6, 7}) {
        QTextCursor cursor(store.document());
        cursor.setPosition(position);
        const auto attachment = NuvloGalleryAttachment::of(cursor.charFormat());
        ASSERT_TRUE(attachment);
        EXPECT_EQ(attachment->textLayoutManager.data(), store.textLayoutManager());
        images.push_back(attachment->image());
    }
    EXPECT_EQ(images[0], red);
    EXPECT_EQ(images[1], blue);
    // Each picture is one undo step.
    store.document()->undo();
    EXPECT_EQ(store.document()->toRawText(), QStringLiteral("text") + QChar::LineSeparator + QChar::ObjectReplacementCharacter);
    store.document()->undo();
    EXPECT_EQ(store.document()->toRawText(), QStringLiteral("text"));

    store.insertImages({});
    EXPECT_EQ(delegate.calls, 2);
    std::vector<std::string> messages;
    for (const auto& record : sink->records())
        if (record.logger == "NuvloEditorStore") messages.push_back(record.text);
    EXPECT_EQ(messages, (std::vector<std::string>{"inserting  2 images...", "inserting  0 images..."}));
    runtime::removeLogSink(sink);
}

}  // namespace
}  // namespace nuvlo::editor::testing
