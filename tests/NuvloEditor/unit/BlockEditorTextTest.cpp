// The block editor's text: blocks written as typed paragraphs and runs, heading fonts, inline
// code as chips, blocks read back exactly as written and as edited, image insertion, and the
// fragment choice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <set>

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

NuvloElement mention(std::string name, std::string member) {
    return NuvloElement::UserElement{.id = nextID(), .text = std::move(name), .value = std::move(member)};
}
NuvloElement link(std::string shown, std::string address, std::vector<NuvloElement> children = {}) {
    return NuvloElement::LinkElement{
        .id = nextID(), .text = std::move(shown), .value = std::move(address), .elements = std::move(children)};
}
NuvloElement codeChip(std::string code) { return styled(ElementType::inlineCode, {text(std::move(code))}); }

// Every kind of block and inline element the editor is given, each a case of its own.
std::vector<std::pair<std::string, std::vector<NuvloBlock>>> roundTripCases() {
    std::vector<std::pair<std::string, std::vector<NuvloBlock>>> cases{
        {"paragraph", {paragraph("Hello")}},
        {"default document", NuvloBlock::defaultBlocks()},
        {"headings", {heading(BlockType::h1, "One"), heading(BlockType::h2, "Two"), heading(BlockType::h3, "Three"),
                      heading(BlockType::h4, "Four"), heading(BlockType::h5, "Five"), heading(BlockType::h6, "Six")}},
        {"code over several lines", {code("int main() {\n  return 0;\n}", "cpp")}},
        {"bullets and numbers with labels and indents", {bullet("first"), numbered("second", 1, "7."), numbered("third")}},
        {"checklist in every state", {checkbox("done", CheckboxStatus::checked), checkbox("open", CheckboxStatus::unchecked),
                                      checkbox("none", std::nullopt)}},
        {"divider between paragraphs", {paragraph("a"), NuvloBlock::DividerBlock{.id = nextID()}, paragraph("b")}},
        {"quote, todos and vote keep their children",
         {nestable(BlockType::quote, {paragraph("quoted"), bullet("inside")}),
          todos({paragraph("Tasks"), paragraph(""), nestable(BlockType::nest, {checkbox("t", CheckboxStatus::checked)})}),
          vote({paragraph("Lunch?")})}},
        {"mention, link with its address and children, url, inline code of both forms",
         {NuvloBlock::TextBlock{.id = nextID(),
                                .elements = {text("Hi "), mention("Dana", "member-42"), text(", see "),
                                             link("the notes", "https://example.com/notes", {text("notes")}), text(" or "),
                                             NuvloElement::URLElement{.id = nextID(), .text = "example.com", .value = "https://example.com"},
                                             text(": "), codeChip("make"), text(" "),
                                             NuvloElement::TextElement{nextID(), "init()", ElementType::inlineCode}}}}},
        {"styles nest and colour", {NuvloBlock::TextBlock{
                                       .id = nextID(),
                                       .elements = {styled(ElementType::bold, {text("bold "), styled(ElementType::italic, {text("both")})}),
                                                    styled(ElementType::underline, {}), text("")}}}},
        {"chips in a list item and a heading", {NuvloBlock::ListBlock{.id = nextID(), .elements = {mention("Ana", "m-1"), codeChip("x")}},
                                                NuvloBlock::HeadlineBlock{.id = nextID(), .type = BlockType::h2,
                                                                          .elements = {link("Home", "https://home.example")}}}},
        {"right to left and emoji", {paragraph("\u0645\u0631\u062D\u0628\u0627 \U0001F44D\U0001F3FD"), paragraph("\u05E9\u05DC\u05D5\u05DD")}},
        {"blocks and elements of kinds this program does not know",
         {core::coding::decodeJSON<NuvloBlock>(R"({"id":"u","type":"hologram","indent":2,"beam":[1,2]})"),
          core::coding::decodeJSON<NuvloBlock>(
              R"({"id":"p","type":"rich_texts","indent":0,"elements":[{"id":"e","type":"sparkle","glow":1},{"id":"t","type":"text","text":"after"}]})")}},
    };
    for (auto& [name, blocks] : corpusPosts()) cases.emplace_back("corpus " + name, std::move(blocks));
    return cases;
}

// The inline-code elements the blocks hold directly, and the chips a document shows.
int inlineCodeElementsIn(const std::vector<NuvloBlock>& blocks) {
    int count = 0;
    for (const auto& block : blocks)
        if (const auto* elements = block.elements())
            for (const auto& element : *elements)
                if (element.type() == ElementType::inlineCode && !element.text().empty()) ++count;
    return count;
}
int chipsIn(const QTextDocument& document) {
    int count = 0;
    for (QTextBlock paragraph = document.begin(); paragraph.isValid(); paragraph = paragraph.next())
        for (auto it = paragraph.begin(); !it.atEnd(); ++it)
            if (InlineCodeAttachment::of(it.fragment().charFormat())) count += int(it.fragment().text().count(QChar::ObjectReplacementCharacter));
    return count;
}

TEST(BlockEditorStore, BlocksReadBackExactlyAsWrittenWhicheverWayTheyWentIn) {
    for (const auto& [name, blocks] : roundTripCases()) {
        SCOPED_TRACE(name);
        NuvloEditorStore store(SharedTextContentStorage::restored());
        store.setBlocks(blocks);
        EXPECT_EQ(store.blocks(), blocks);
        // Inline code shows as chips, whichever of its two forms it came in.
        EXPECT_EQ(chipsIn(*store.document()), inlineCodeElementsIn(blocks));
        NuvloEditorStore built(std::make_unique<SharedTextContentStorage>(blocks, 16));
        EXPECT_EQ(built.blocks(), blocks);
    }
    // Nothing written, nothing read.
    NuvloEditorStore empty(std::make_unique<SharedTextContentStorage>(std::vector<NuvloBlock>{}, 16));
    EXPECT_TRUE(empty.blocks().empty());
}

TEST(BlockEditorStore, BoldAndItalicRunsShowTheirStyle) {
    NuvloEditorStore store(SharedTextContentStorage::restored());
    store.setBlocks({NuvloBlock::TextBlock{
        .id = nextID(),
        .elements = {text("plain "), styled(ElementType::bold, {text("bold")}), text(" "), styled(ElementType::italic, {text("italic")})}}});
    const auto fontAt = [&](int position) {
        QTextCursor cursor(store.document());
        cursor.setPosition(position + 1);
        return cursor.charFormat().font();
    };
    EXPECT_FALSE(fontAt(0).bold());
    EXPECT_FALSE(fontAt(0).italic());
    EXPECT_TRUE(fontAt(6).bold());
    EXPECT_FALSE(fontAt(6).italic());
    EXPECT_TRUE(fontAt(11).italic());
    EXPECT_FALSE(fontAt(11).bold());
}

TEST(BlockEditorStore, AThousandMixedBlocksComeBackAThousand) {
    std::vector<NuvloBlock> blocks;
    for (int index = 0; index < 1000; ++index) {
        const std::string label = "item " + std::to_string(index);
        switch (index % 5) {
        case 0: blocks.push_back(paragraph(label)); break;
        case 1: blocks.push_back(bullet(label)); break;
        case 2: blocks.push_back(numbered(label)); break;
        case 3: blocks.push_back(checkbox(label, CheckboxStatus::unchecked)); break;
        case 4: blocks.push_back(code(label + "\nsecond line", "swift")); break;
        }
    }
    NuvloEditorStore store(SharedTextContentStorage::restored());
    store.setBlocks(blocks);
    EXPECT_EQ(store.blocks(), blocks);
}

// An edit made through a cursor over the document of a store.
struct Edit {
    const char* name;
    std::vector<NuvloBlock> blocks;
    std::function<void(QTextCursor&)> edit;
    // What the blocks read: their types and the elements' kinds and texts.
    std::vector<std::pair<std::string, std::vector<std::string>>> shape;
};

std::vector<std::pair<std::string, std::vector<std::string>>> shapeOf(const std::vector<NuvloBlock>& blocks) {
    std::vector<std::pair<std::string, std::vector<std::string>>> shape;
    for (const auto& block : blocks) {
        std::vector<std::string> elements;
        if (const auto* list = block.elements()) {
            for (const auto& element : *list) {
                std::string kind(element.type() ? core::element::rawValue(*element.type()) : "?");
                if (const auto* user = element.as<NuvloElement::UserElement>()) kind += "(" + user->value.value_or("") + ")";
                if (const auto* to = element.as<NuvloElement::LinkElement>()) kind += "(" + to->value + ")";
                elements.push_back(kind + ":" + element.text());
            }
        }
        shape.emplace_back(block.type() ? std::string(core::block::rawValue(*block.type())) : "?", std::move(elements));
    }
    return shape;
}

void at(QTextCursor& cursor, int position) { cursor.setPosition(position); }

TEST(BlockEditorStore, EditedTextReadsBackWithEverythingTheEditDidNotTouch) {
    using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const std::vector<Edit> cases{
        {"typing into the empty document", NuvloBlock::defaultBlocks(),
         [](QTextCursor& c) { c.insertText("typed"); }, Shape{{"rich_texts", {"text:typed"}}}},
        {"typing into a bullet, a numbered item, a checkbox and code",
         {bullet("a"), numbered("b"), checkbox("c", CheckboxStatus::checked), code("d", "go")},
         [](QTextCursor& c) {
             for (int position : {7, 5, 3, 1}) {
                 at(c, position);
                 c.insertText("!");
             }
         },
         Shape{{"list", {"text:a!"}}, {"number_list", {"text:b!"}}, {"checkbox", {"text:c!"}}, {"code", {"text:d!"}}}},
        {"a paragraph break splits a list item into two of its kind", {bullet("ab")},
         [](QTextCursor& c) {
             at(c, 1);
             c.insertBlock();
         },
         Shape{{"list", {"text:a"}}, {"list", {"text:b"}}}},
        {"a line break stays in its block", {code("ab", "go")},
         [](QTextCursor& c) {
             at(c, 1);
             c.insertText(QString(QChar::LineSeparator));
         },
         Shape{{"code", {"text:a\nb"}}}},
        {"text typed inside a link keeps its address",
         {NuvloBlock::TextBlock{.id = nextID(), .elements = {text("go "), link("here", "https://example.com")}}},
         [](QTextCursor& c) {
             at(c, 5);
             c.insertText("X");
         },
         Shape{{"rich_texts", {"text:go ", "link(https://example.com):heXre"}}}},
        {"a deleted chip is gone, the mention stays",
         {NuvloBlock::TextBlock{.id = nextID(), .elements = {mention("Dana", "m-7"), text(" "), codeChip("x")}}},
         [](QTextCursor& c) {
             at(c, 5);
             c.deleteChar();
         },
         Shape{{"rich_texts", {"user(m-7):Dana", "text: "}}}},
        {"text typed on a divider's line is a paragraph after it", {NuvloBlock::DividerBlock{.id = nextID()}},
         [](QTextCursor& c) { c.insertText("after"); }, Shape{{"hr", {}}, {"rich_texts", {"text:after"}}}},
        {"a new line after a divider is an empty paragraph", {NuvloBlock::DividerBlock{.id = nextID()}},
         [](QTextCursor& c) { c.insertBlock(); }, Shape{{"hr", {}}, {"rich_texts", {"text:"}}}},
        {"everything deleted leaves one empty paragraph", {paragraph("Title"), paragraph("Body")},
         [](QTextCursor& c) {
             c.select(QTextCursor::Document);
             c.removeSelectedText();
         },
         Shape{{"rich_texts", {"text:"}}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        NuvloEditorStore store(SharedTextContentStorage::restored());
        store.setBlocks(test.blocks);
        QTextCursor cursor(store.document());
        test.edit(cursor);
        const auto blocks = store.blocks();
        EXPECT_EQ(shapeOf(blocks), test.shape);
        // Ids stay unique: a split block or element is two from then on.
        std::set<std::string> ids;
        for (const auto& block : blocks) {
            EXPECT_TRUE(ids.insert(block.id()).second) << block.id();
            if (const auto* elements = block.elements())
                for (const auto& element : *elements) EXPECT_TRUE(ids.insert(element.id()).second) << element.id();
        }
        // Blocks the edit did not split keep their ids.
        std::set<std::string> written;
        for (const auto& block : test.blocks) written.insert(block.id());
        if (test.blocks.size() == 1 && blocks.size() >= 1) EXPECT_TRUE(written.contains(blocks.front().id()));
    }
}

TEST(BlockEditorStore, InsertedPicturesReadBackAsGalleriesBetweenTheText) {
    NuvloEditorStore store(std::make_unique<SharedTextContentStorage>(std::vector{paragraph("before")}, 16));
    QImage red(8, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    store.insertImages({red, red});
    QTextCursor end(store.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString(QChar::LineSeparator) + QStringLiteral("after"));
    const auto blocks = store.blocks();
    EXPECT_EQ(shapeOf(blocks), (std::vector<std::pair<std::string, std::vector<std::string>>>{
                                   {"rich_texts", {"text:before"}}, {"gallery", {}}, {"rich_texts", {"text:after"}}}));
    ASSERT_EQ(blocks.size(), 3u);
    const auto& pictures = blocks[1].as<NuvloBlock::GalleryBlock>()->elements;
    ASSERT_EQ(pictures.size(), 2u);
    const auto* local = pictures[0].value.local();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local->image, nullptr);
    EXPECT_EQ(local->image->width, 8);
    EXPECT_EQ(local->image->height, 4);
    EXPECT_EQ(local->image->bytes[0], 255);  // red
    EXPECT_EQ(local->image->bytes[1], 0);
    // Read again, the very same pictures (a picture not yet uploaded is known by its pixels).
    EXPECT_EQ(store.blocks()[1].as<NuvloBlock::GalleryBlock>()->elements[1].value.local()->image,
              pictures[1].value.local()->image);
}

TEST(BlockEditorStore, EveryParagraphGetsTheFragmentOfItsBlock) {
    NuvloEditorStore store(std::make_unique<SharedTextContentStorage>(
        std::vector<NuvloBlock>{paragraph("before"), galleryBlock(), paragraph("after")}, 16));
    const QTextDocument& document = *store.document();
    const auto kinds = [&] {
        std::vector<LayoutFragment::Kind> result;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            result.push_back(store.textLayoutFragment(block.position()).kind());
        return result;
    };
    using Kind = LayoutFragment::Kind;
    EXPECT_EQ(kinds(), (std::vector{Kind::block, Kind::gallery, Kind::block}));
    // The gallery paragraph's format carries the fragment's margins.
    const QTextBlockFormat galleryFormat = document.begin().next().blockFormat();
    EXPECT_EQ(galleryFormat.topMargin(), 6);
    EXPECT_EQ(galleryFormat.rightMargin(), 50);

    // Blocks written later are typed the same way.
    store.setBlocks({paragraph("one"), galleryBlock()});
    EXPECT_EQ(kinds(), (std::vector{Kind::block, Kind::gallery}));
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
