// Mentions, links and inline code in the block editor through real keys and the real clipboard
// (offscreen platform): a copy, or a cut, pasted into a second editor keeps every chip, here and
// from another instance of the program; the clipboard's HTML and plain text keep them for other
// programs; a paste over the cap keeps what fits with its chips; links from outside stay links
// only with web addresses; text typed beside a chip is not part of it; and what the
// editor shows after all that reads back as blocks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

#include "EditorWindow.h"
#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloEditor/BlockEditor/EditorMimeData.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor::testing {
namespace {

NuvloElement mention(std::string name, std::string member) {
    return NuvloElement::UserElement{.id = nextID(), .text = std::move(name), .value = std::move(member)};
}
NuvloElement link(std::string shown, std::string address) {
    return NuvloElement::LinkElement{.id = nextID(), .text = std::move(shown), .value = std::move(address)};
}
NuvloElement codeChip(std::string code) { return styled(ElementType::inlineCode, {text(std::move(code))}); }

// A heading, a paragraph with a chip of every kind and a checklist item with a mention.
std::vector<NuvloBlock> chipPost(std::string address = "https://example.com/notes?a=1&b=2") {
    return {heading(BlockType::h2, "Plan"),
            NuvloBlock::TextBlock{.id = nextID(),
                                  .elements = {text("Hi "), mention("Dana", "member-42"), text(", see "),
                                               link("the notes", std::move(address)), text(" and run "), codeChip("make all")}},
            NuvloBlock::ChecklistBlock{.id = nextID(), .elements = {mention("Ana", "member-7"), text(" reviews")},
                                       .userDefinedValue = NuvloBlock::CheckboxBlockValue{.status = CheckboxStatus::checked}}};
}

// The blocks as the person sees them: block types, element kinds with their targets, texts.
std::vector<std::string> shapeOf(const std::vector<NuvloBlock>& blocks) {
    std::vector<std::string> shape;
    for (const auto& block : blocks) {
        std::string line = block.type() ? std::string(core::block::rawValue(*block.type())) : "?";
        if (const auto* checklist = block.as<NuvloBlock::ChecklistBlock>(); checklist && checklist->userDefinedValue)
            line += checklist->userDefinedValue->status == CheckboxStatus::checked ? "[x]" : "[ ]";
        line += ":";
        if (const auto* elements = block.elements()) {
            for (const auto& element : *elements) {
                if (element.text().empty()) continue;
                std::string kind(element.type() ? core::element::rawValue(*element.type()) : "?");
                if (const auto* user = element.as<NuvloElement::UserElement>()) kind += "(" + user->value.value_or("") + ")";
                if (const auto* to = element.as<NuvloElement::LinkElement>()) kind += "(" + to->value + ")";
                line += " " + kind + "'" + element.text() + "'";
            }
        }
        shape.push_back(line);
    }
    return shape;
}

QMimeData* relayed(const QMimeData& source) {
    auto* relay = new QMimeData();
    for (const QString& format : source.formats()) relay->setData(format, source.data(format));
    return relay;
}

// Pixels of `image` within a few steps of `color`.
int pixelsNear(const QImage& image, QColor color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) < 40)
                ++count;
        }
    }
    return count;
}

TEST(BlockEditorChips, ACopyOrCutPastedIntoAnotherEditorKeepsEveryChip) {
    struct Case {
        const char* name;
        QKeySequence::StandardKey take;
        bool fromAnotherInstance;
    };
    for (const Case& test : {Case{"copy", QKeySequence::Copy, false}, Case{"cut", QKeySequence::Cut, false},
                             Case{"copy from another instance", QKeySequence::Copy, true}}) {
        SCOPED_TRACE(test.name);
        const auto post = chipPost();
        NuvloEditorStore source(storageOf(post));
        EditorWindow sourceHost(source, 420);
        NuvloEditorStore target(storageOf({paragraph("")}));
        EditorWindow targetHost(target, 420);

        TTextView* from = sourceHost.editor->textView();
        from->setFocus();
        QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
        if (test.take == QKeySequence::Copy) QTest::keyClick(from, Qt::Key_C, Qt::ControlModifier);
        else QTest::keyClick(from, Qt::Key_X, Qt::ControlModifier);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);

        // Other programs get the chips too: HTML with the link's address, the mention's target
        // and the code; plain text with every chip's text.
        const QString html = copied->html();
        EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.com/notes?a=1&amp;b=2\">the notes</a>"))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("data-mention=\"member-42\">Dana</span>"))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<code>make all</code>"))) << html.toStdString();
        EXPECT_EQ(copied->text(), QStringLiteral("Plan\nHi Dana, see the notes and run make all\nAna reviews"));
        if (test.take == QKeySequence::Cut) EXPECT_EQ(source.document()->toPlainText(), QString());
        if (test.fromAnotherInstance) QApplication::clipboard()->setMimeData(relayed(*copied));

        TTextView* to = targetHost.editor->textView();
        QTest::mouseClick(to->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(to->hasFocus());
        QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
        const auto pasted = target.blocks();
        EXPECT_EQ(shapeOf(pasted), (std::vector<std::string>{
                                       "rich_texts: text'Plan'",
                                       "rich_texts: text'Hi ' user(member-42)'Dana' text', see ' "
                                       "link(https://example.com/notes?a=1&b=2)'the notes' text' and run ' inline_code'make all'",
                                       "checkbox[x]: user(member-7)'Ana' text' reviews'"}));
        // The pasted content has ids of its own.
        for (std::size_t index = 1; index < pasted.size(); ++index) EXPECT_NE(pasted[index].id(), post[index].id());

        // And shows its chips: the mention in the accent colour, the link in the link colour.
        const QImage picture = targetHost.picture(QStringLiteral("chips-pasted-") + QString::fromLatin1(test.name).replace(' ', '-'));
        EXPECT_GT(pixelsNear(picture, orvane::ui::accentColor()), 10);
        EXPECT_GT(pixelsNear(picture, QApplication::palette().color(QPalette::Link)), 10);
    }
}

TEST(BlockEditorChips, APasteOverTheCapKeepsWhatFitsWithItsChips) {
    for (const bool fromAnotherInstance : {false, true}) {
        SCOPED_TRACE(fromAnotherInstance ? "from another instance" : "here");
        std::vector<NuvloBlock> post = chipPost();
        const QString filler = QStringLiteral("filler text to pass the cap ").repeated(int(TTextView::kMaxPastedCharacters / 28 + 10));
        post.push_back(paragraph(filler.toStdString()));
        post.push_back(NuvloBlock::TextBlock{.id = nextID(), .elements = {mention("Late", "member-9"), codeChip("late")}});
        NuvloEditorStore source(storageOf(post));
        EditorWindow sourceHost(source, 420);
        NuvloEditorStore target(storageOf({paragraph("")}));
        EditorWindow targetHost(target, 420);

        TTextView* from = sourceHost.editor->textView();
        from->setFocus();
        QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(from, Qt::Key_C, Qt::ControlModifier);
        if (fromAnotherInstance) QApplication::clipboard()->setMimeData(relayed(*QApplication::clipboard()->mimeData()));
        TTextView* to = targetHost.editor->textView();
        to->setFocus();
        QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);

        // The chips before the cap came, the ones after it did not; the text stops at the cap.
        const auto pasted = target.blocks();
        ASSERT_EQ(pasted.size(), 4u);
        const auto shape = shapeOf(pasted);
        const auto written = shapeOf(post);
        EXPECT_EQ(shape[1], written[1]);
        EXPECT_EQ(shape[2], written[2]);
        EXPECT_EQ(shape[3].rfind("rich_texts: text'filler text", 0), 0u) << shape[3];
        // The cap counts what the person reads: a code chip's code, not its one object character.
        QTextCursor all(target.document());
        all.select(QTextCursor::Document);
        const std::unique_ptr<EditorMimeData> taken(EditorMimeData::fromSelection(all));
        EXPECT_EQ(taken->plainText().size(), TTextView::kMaxPastedCharacters);
        EXPECT_FALSE(targetHost.editor->notice().isEmpty());
    }
}

TEST(BlockEditorChips, LinksFromAnotherInstanceStayLinksOnlyWithWebAddresses) {
    struct Case {
        std::string address;
        bool staysLink;
    };
    for (const Case& test : {Case{"https://example.com/", true}, Case{"HTTP://example.com/x", true}, Case{"mailto:dana@example.com", false},
                             Case{"javascript:alert(1)", false}, Case{"file:///etc/passwd", false},
                             Case{"data:text/html,<script>alert(1)</script>", false}}) {
        SCOPED_TRACE(test.address);
        NuvloEditorStore source(storageOf(chipPost(test.address)));
        EditorWindow sourceHost(source, 420);
        TTextView* from = sourceHost.editor->textView();
        from->setFocus();
        QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(from, Qt::Key_C, Qt::ControlModifier);
        // Other programs are never handed an address they should not open.
        const QString html = QApplication::clipboard()->mimeData()->html();
        EXPECT_EQ(html.contains(QStringLiteral("<a ")), test.staysLink) << html.toStdString();
        EXPECT_FALSE(html.contains(QStringLiteral("<script")));
        QApplication::clipboard()->setMimeData(relayed(*QApplication::clipboard()->mimeData()));

        NuvloEditorStore target(storageOf({paragraph("")}));
        EditorWindow targetHost(target, 420);
        TTextView* to = targetHost.editor->textView();
        to->setFocus();
        QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
        const auto shape = shapeOf(target.blocks());
        ASSERT_EQ(shape.size(), 3u);
        const std::string expected = test.staysLink ? "link(" + test.address + ")'the notes'" : "text'the notes'";
        EXPECT_NE(shape[1].find(expected), std::string::npos) << shape[1];
    }
}

TEST(BlockEditorChips, APasteFromOutsideTakesOnlyBlocksOfText) {
    // What a copy never holds: a divider, a quote with a paragraph inside, a block of a kind
    // this program does not know. Only the blocks of text around them come in.
    const std::vector<NuvloBlock> foreign{paragraph("before"), NuvloBlock::DividerBlock{.id = nextID()},
                                          nestable(BlockType::quote, {paragraph("inside")}),
                                          core::coding::decodeJSON<NuvloBlock>(R"({"id":"u","type":"hologram","beam":[1]})"),
                                          checkbox("after", CheckboxStatus::checked)};
    auto* data = new QMimeData();
    data->setData(QLatin1String(EditorMimeData::kMimeType), QByteArray::fromStdString(core::coding::encodeJSON(foreign)));
    data->setText(QStringLiteral("before\ninside\nafter"));
    QApplication::clipboard()->setMimeData(data);

    NuvloEditorStore target(storageOf({paragraph("")}));
    EditorWindow host(target, 420);
    TTextView* to = host.editor->textView();
    to->setFocus();
    QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shapeOf(target.blocks()), (std::vector<std::string>{"rich_texts: text'before'", "checkbox[x]: text'after'"}));
}

TEST(BlockEditorChips, TextTypedBesideAChipIsNotPartOfItAndEverythingReadsBack) {
    NuvloEditorStore store(storageOf({NuvloBlock::ListBlock{.id = nextID(), .elements = {mention("Dana", "member-42")}},
                                      NuvloBlock::TextBlock{.id = nextID(), .elements = {link("site", "https://example.com")}}}));
    EditorWindow host(store, 420);
    TTextView* view = host.editor->textView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(view->hasFocus());
    // After the mention, before the link, and inside the link.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, QStringLiteral(" hello"));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClicks(view, QStringLiteral("my "));
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClicks(view, QStringLiteral("X"));
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("new"));
    EXPECT_EQ(shapeOf(store.blocks()), (std::vector<std::string>{"list: user(member-42)'Dana' text' hello'",
                                                                "rich_texts: text'my ' link(https://example.com)'sXite'",
                                                                "rich_texts: text'new'"}));
    const QImage picture = host.picture(QStringLiteral("chips-typed-beside"));
    // The typed words are in the text colour, not the chips' colours: the mention's accent
    // covers "Dana" alone.
    EXPECT_GT(pixelsNear(picture, orvane::ui::accentColor()), 10);
}

}  // namespace
}  // namespace nuvlo::editor::testing
