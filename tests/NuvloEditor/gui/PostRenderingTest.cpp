/*
 * Renders whole posts at fixed widths and checks their geometry, numbering, code colouring and
 * nesting, saving pictures along the way. The main test uses one post with every kind of block,
 * and its checks depend on that post's make-up: the second block is the long paragraph, and there
 * are two code blocks, two quotes and one to-do list. A change to the post therefore has to be
 * matched in the checks. Other tests cover the corpus posts, code that is out of view and the
 * deepest nesting the document model accepts.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "NuvloEditor/BlockRows.h"
#include "NuvloEditor/CodeBlockView.h"
#include "NuvloEditor/ContainerBlockViews.h"
#include "NuvloEditor/GalleryBlockView.h"
#include "NuvloEditor/ImageElementView.h"
#include "NuvloEditor/StyledTextView.h"
#include "RenderingSupport.h"

namespace {

using namespace nuvlo::editor;
using namespace nuvlo::editor::testing;

// Long enough to wrap at the widths used here, and to more lines at 360 px than at 800 px, which
// the last check of the first test needs.
const std::string kLongSentence =
    "The capture queue now uploads every image of a capture in parallel, retries the ones that fail and only then "
    "sends the message, so a slow network no longer loses the recognised text.";

// Builds C++ source that is too wide for its panel and too long to be shown whole.
std::string longCode() {
    // The wide line comes near the start so that it survives the cut at the character limit and
    // still forces the panel to scroll sideways.
    std::string source = "#include <cstdio>\n// A line far wider than any panel, to scroll sideways: "
                         "int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};\n";
    // Stops at the first whole line that reaches 2300 characters, so the result is slightly longer
    // than that. It must stay above kCodeCharacterLimit, or the block would show no ellipsis.
    for (int line = 0; source.size() < 2300; ++line) {
        source += "int step" + std::to_string(line) + "(int x) { return x * " + std::to_string(line) + " + 1; }\n";
    }
    return source;
}

// One of every kind of block, with nested quotes, lists and galleries.
std::vector<NuvloBlock> everyKindOfBlock() {
    using E = ElementType;
    std::vector<NuvloBlock> blocks;
    blocks.push_back(heading(BlockType::h1, "Release notes"));
    // Must stay the second block, because the test reads its height and picture through
    // entries[1]. Italic is nested in bold to cover styles that combine.
    blocks.push_back(NuvloBlock::TextBlock{
        .id = nextID(),
        .elements = {text("Hello "), NuvloElement::UserElement{.id = nextID(), .text = "Mira"}, text(", "),
                     styled(E::bold, {text("bold "), styled(E::italic, {text("and italic")})}), text(", "),
                     styled(E::underline, {text("underlined")}), text(", "), styled(E::lineThrough, {text("struck")}),
                     text(", "),
                     NuvloElement::ColoredElement{.id = nextID(), .value = {"red"}, .elements = {text("red")}},
                     text(" and "),
                     NuvloElement::LinkElement{.id = nextID(), .text = "a link", .value = "https://example.com/",
                                               .elements = {text("a link")}},
                     text(". " + kLongSentence)}});
    // Each heading names its own level, which makes the saved pictures readable.
    for (const auto type : {BlockType::h2, BlockType::h3, BlockType::h4, BlockType::h5, BlockType::h6}) {
        blocks.push_back(heading(type, "Heading " + std::string(nuvlo::core::block::rawValue(type))));
    }
    blocks.push_back(bullet("A bulleted item"));
    blocks.push_back(bullet(kLongSentence));
    // Three items in a row are numbered 1 to 3, and the third wraps.
    blocks.push_back(numbered("First numbered item"));
    blocks.push_back(numbered("Second numbered item"));
    blocks.push_back(numbered("Third numbered item, long enough to wrap: " + kLongSentence));
    // Ends the run of numbered items, so that the next one counts from 1 again.
    blocks.push_back(paragraph("A paragraph between two lists."));
    blocks.push_back(numbered("A new list starts at one"));
    blocks.push_back(checkbox("A checked item", CheckboxStatus::checked));
    blocks.push_back(checkbox("An unchecked item", CheckboxStatus::unchecked));
    // Short enough to be shown whole, in contrast to the long block after it.
    blocks.push_back(code("int main() {\n    return puts(\"hello\");\n}", "cpp"));
    blocks.push_back(code(longCode(), "cpp"));
    blocks.push_back(NuvloBlock::DividerBlock{.id = nextID()});
    blocks.push_back(gallery({localImage(800, 400, QColor(255, 140, 60), QColor(120, 60, 200))}));
    // Several pictures of differing shapes in one gallery: wide, tall, square and a stored one.
    blocks.push_back(gallery({localImage(300, 200, QColor(40, 160, 90), QColor(20, 80, 160)),
                              localImage(200, 300, QColor(220, 60, 60), QColor(240, 200, 40)),
                              localImage(400, 400, QColor(60, 60, 60), QColor(200, 200, 200)),
                              storedImage("https://assets.example.com/u/1/later.png")}));
    // Carries an id and nothing else, like the file, progress and table blocks further down. Each
    // must still produce an entry of its own, or the entry count would no longer match.
    blocks.push_back(NuvloBlock::ImageBlock{.id = nextID()});
    blocks.push_back(NuvloBlock::EmbedBlock{.id = nextID(), .userDefinedValue = {.src = "<iframe src=\"https://player.example.com/v/1\"></iframe>"}});
    blocks.push_back(NuvloBlock::WebBookmarkBlock{.id = nextID(), .userDefinedValue = {.url = nuvlo::core::URL::parse("https://blog.example.com/capture-v2")}});
    blocks.push_back(NuvloBlock::FileBlock{.id = nextID()});
    // One quote inside another, so the renderer holds two quote views, the outer one first.
    blocks.push_back(nestable(BlockType::quote, {paragraph("A quote holds blocks."),
                                                 nestable(BlockType::quote, {paragraph("Even another quote: " + kLongSentence)})}));
    blocks.push_back(nestable(BlockType::nest, {paragraph("Nested without a box."), bullet("And a list item in it")}));
    // The full form of a to-do block: a title, a line and a nested list. One of its three items is
    // checked, which gives the 33% expected below.
    blocks.push_back(todos({paragraph("Launch checklist"), paragraph("Everything before Friday"),
                            nestable(BlockType::nest, {checkbox("Freeze strings", CheckboxStatus::checked),
                                                       checkbox("Ship", CheckboxStatus::unchecked),
                                                       checkbox("Announce", CheckboxStatus::unchecked)})}));
    // A title, a line and a nested list holding the two options.
    blocks.push_back(vote({paragraph("Where should the offsite be?"), paragraph("Pick one"),
                           nestable(BlockType::nest, {paragraph("Lisbon"), paragraph("Kyoto")})}));
    blocks.push_back(NuvloBlock::ProgressBlock{.id = nextID()});
    blocks.push_back(NuvloBlock::TableBlock{.id = nextID()});
    return blocks;
}

// Tells whether some ancestor below `root` is a scroll area. The walk starts at the parent, so a
// scroll area does not count as inside itself and its own box is still checked against the column.
bool insideScrollArea(QWidget* widget, QWidget* root) {
    for (QWidget* w = widget->parentWidget(); w && w != root; w = w->parentWidget()) {
        if (qobject_cast<QScrollArea*>(w)) return true;
    }
    return false;
}

// Renders the same blocks, ids included, in a narrow and a wide column and repeats every check for
// both.
TEST(PostRendering, EveryKindOfBlockAtTwoWidths) {
    const auto blocks = everyKindOfBlock();
    std::map<int, int> heights;
    for (const int width : {360, 800}) {
        SCOPED_TRACE("width " + std::to_string(width));
        RenderedPost post(blocks, width);
        BlocksRenderer* renderer = post.renderer;

        // One entry per block, in block order, stacked 4 px apart down to the column's end.
        const auto& entries = renderer->entries();
        // Asserted because the loop below uses one index for both lists.
        ASSERT_EQ(entries.size(), blocks.size());
        int expectedTop = 0;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            EXPECT_EQ(entries[index]->property("blockID").toString().toStdString(), blocks[index].id());
            EXPECT_EQ(entries[index]->y(), expectedTop) << "entry " << index;
            EXPECT_EQ(entries[index]->width(), width);
            // QRect::bottom() is the last row inside the box, so one is added to get past it: an
            // entry at y 0 with height 20 has bottom 19, and with a spacing of 4 the next entry
            // starts at 24.
            expectedTop = entries[index]->geometry().bottom() + 1 + BlocksRenderer::kSpacing;
        }
        // The loop also adds a spacing after the last entry, which the column does not have, so it
        // is taken off here.
        EXPECT_EQ(expectedTop - BlocksRenderer::kSpacing, renderer->height());
        heights[width] = entries[1]->height();  // the long paragraph

        // Numbered items count within their run and start again after it.
        std::vector<QString> numbers;
        // Rows with bullets or checkboxes are passed over, which leaves the number texts in block
        // order.
        for (auto* row : widgetsOf<MarkerRow>(renderer)) {
            if (row->marker() == MarkerRow::Marker::number) numbers.push_back(row->markerText());
        }
        EXPECT_EQ(numbers, (std::vector<QString>{"1. ", "2. ", "3. ", "1. "}));

        // Nothing reaches past the column's sides; wide code scrolls inside its panel instead.
        for (QWidget* widget : widgetsOf<QWidget>(renderer)) {
            // Skips hidden widgets, whose geometry means nothing, and the content of scroll areas,
            // which may be wider than the column.
            if (!widget->isVisibleTo(post.window.get()) || insideScrollArea(widget, renderer)) continue;
            // A widget's position is relative to its direct parent, so it is mapped to the
            // renderer; otherwise a nested block that sticks out would go unnoticed.
            const QRect box(widget->mapTo(renderer, QPoint(0, 0)), widget->size());
            EXPECT_GE(box.left(), 0) << widget->metaObject()->className();
            // QRect::right() is the last column inside the box, so a widget filling a 360 px
            // column ends at 359.
            EXPECT_LE(box.right(), width - 1) << widget->metaObject()->className() << " " << box.right();
        }
        const auto codeViews = widgetsOf<CodeBlockView>(renderer);
        ASSERT_EQ(codeViews.size(), 2u);
        EXPECT_FALSE(codeViews[0]->showsEllipsis());
        EXPECT_TRUE(codeViews[1]->showsEllipsis());
        EXPECT_EQ(codeViews[1]->code().text.size(), kCodeCharacterLimit);  // ASCII: one unit per character
        EXPECT_GT(codeViews[1]->code().formats.size(), 10) << "the code is coloured once shown";
        // A scroll range above zero means that the code is wider than its panel.
        EXPECT_GT(codeViews[1]->scrollArea()->horizontalScrollBar()->maximum(), 0);

        // A quote's box holds its inner quote inside its padding.
        const auto quotes = widgetsOf<QuoteBlockView>(renderer);
        ASSERT_EQ(quotes.size(), 2u);
        // The outer quote also holds a paragraph above the inner one, so its height is checked as
        // a lower bound and not as an exact sum.
        EXPECT_GE(quotes[0]->height(), quotes[1]->height() + 2 * QuoteBlockView::kPadding);

        const auto todoViews = widgetsOf<TodosBlockView>(renderer);
        ASSERT_EQ(todoViews.size(), 1u);
        EXPECT_EQ(progressText(todoViews[0]->progress()), "33%");
        // The items come from the nested list alone; the title and the line are not counted.
        EXPECT_EQ(todoViews[0]->items().size(), 3u);

        post.picture(QString("every-block-%1").arg(width));
        RenderedPost::pictureOf(codeViews[1], QString("long-code-%1").arg(width));
        RenderedPost::pictureOf(entries[1], QString("styled-paragraph-%1").arg(width));
    }
    // Text wraps into more lines in the narrow column.
    EXPECT_GT(heights[360], heights[800]);
}

// Renders each corpus post at one width and compares it with a copy that has one more paragraph.
TEST(PostRendering, TheCorpusRendersAndGrowsWithItsContent) {
    for (const auto& [name, blocks] : corpusPosts()) {
        SCOPED_TRACE(name);
        RenderedPost post(blocks, 480);
        EXPECT_EQ(post.renderer->entries().size(), blocks.size());
        // Text wraps into more lines in a narrower column.
        for (auto* text : widgetsOf<StyledTextView>(post.renderer)) {
            // Not strictly greater, because a text that fits on one line at 200 px is just as high
            // at 900 px.
            EXPECT_GE(text->heightForWidth(200), text->heightForWidth(900));
        }
        // One more paragraph makes the column taller by the paragraph and the spacing.
        auto longer = blocks;
        longer.push_back(paragraph("One more line."));
        RenderedPost grown(longer, 480);
        // The paragraph's own height depends on the font, so the test only asks for more growth
        // than the bare spacing.
        EXPECT_GT(grown.renderer->height(), post.renderer->height() + BlocksRenderer::kSpacing);
        // Keeps the name up to its first dot, so "notes.json" is saved as "corpus-notes".
        post.picture("corpus-" + QString::fromStdString(name).section('.', 0, 0));
    }
}

// Puts one code block at the top and one far below the visible part, and expects both to be
// coloured without any scrolling.
TEST(PostRendering, CodeIsColouredEvenWhereItNeverComesIntoView) {
    std::vector<NuvloBlock> blocks{code("int first = 1;", "cpp")};
    // Forty paragraphs push the last code block well below the 200 px high area.
    for (int i = 0; i < 40; ++i) blocks.push_back(paragraph("Filler paragraph " + std::to_string(i)));
    blocks.push_back(code("int last = 2;", "cpp"));
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(420, 200);
    auto* renderer = new BlocksRenderer(blocks, 16);
    area.setWidget(renderer);
    area.show();
    const auto views = widgetsOf<CodeBlockView>(renderer);
    ASSERT_EQ(views.size(), 2u);
    // Coloured on a worker once laid out, without a paint of the last block (out of view).
    ASSERT_TRUE(QTest::qWaitFor([&] { return views[0]->isHighlighted() && views[1]->isHighlighted(); }, 5000));
    EXPECT_EQ(views[1]->code().text, "int last = 2;");
    EXPECT_GT(views[1]->code().formats.size(), 1) << "the keyword and the rest take different colours";
    // Handles pending layout requests first, so that the height compared next is the one that
    // belongs to the coloured text.
    QApplication::processEvents();
    EXPECT_EQ(views[1]->height(), views[1]->heightForWidth(views[1]->width()));
}

// The document model decodes content nested up to its depth limit: the deepest such post still
// renders (and lays out to a sensible size) without running out of stack.
TEST(PostRendering, ContentAtTheDocumentDepthLimit) {
    // Builds the JSON from the inside out: each turn wraps what exists so far in another quote.
    // Depth 2 gives q1 around q0 around the leaf.
    const auto nestedQuotes = [](int depth) {
        std::string json = R"({"id":"leaf","type":"rich_texts","indent":0,"elements":[{"id":"t","text":"deep","type":"text"}]})";
        for (int level = 0; level < depth; ++level) {
            // The level number is spliced into the id between two raw strings, so each quote gets
            // an id of its own.
            json = R"({"id":"q)" + std::to_string(level) + R"(","type":"quote","indent":0,"blocks":[)" + json + "]}";
        }
        return "[" + json + "]";
    };
    // The limit is found by trying and not written down, so the test follows the model when its
    // limit changes.
    int deepest = 0;
    // Goes one level deeper each time until decoding throws, and keeps the last depth that worked.
    // The bound of 200 ends the search if nothing throws.
    for (int depth = 1; depth < 200; ++depth) {
        try {
            nuvlo::core::coding::decodeJSON<std::vector<NuvloBlock>>(nestedQuotes(depth));
            deepest = depth;
        } catch (const std::exception&) {
            break;
        }
    }
    // Guards against an empty test: if decoding failed from the first depth on, `deepest` would
    // still be 0 and the checks below would prove nothing.
    ASSERT_GT(deepest, 10);
    const auto blocks = nuvlo::core::coding::decodeJSON<std::vector<NuvloBlock>>(nestedQuotes(deepest));
    // The narrow column is the hard case, as each level's padding takes away more of its width.
    for (const int width : {200, 1200}) {
        RenderedPost post(blocks, width);
        EXPECT_EQ(widgetsOf<QuoteBlockView>(post.renderer).size(), static_cast<std::size_t>(deepest));
        // Every level adds its padding above and below, so twelve quotes need at least 24
        // paddings, before the text itself is counted.
        EXPECT_GE(post.renderer->height(), deepest * 2 * QuoteBlockView::kPadding);
        for (auto* quote : widgetsOf<QuoteBlockView>(post.renderer)) EXPECT_GE(quote->width(), 0);
        post.picture(QString("deepest-quotes-%1").arg(width));
    }
}

}  // namespace
