#include <gtest/gtest.h>

#include "../EditorTestSupport.h"
#include "NuvloEditor/ContainerBlockViews.h"
#include "NuvloEditor/LinkOpening.h"
#include "NuvloEditor/NuvloEditorConfig.h"

namespace {

using namespace nuvlo::editor;
using namespace nuvlo::editor::testing;

TEST(TodosProgress, CountsTheCheckedItemsOfTheItemList) {
    const auto done = [] { return checkbox("done", CheckboxStatus::checked); };
    const auto open = [] { return checkbox("open", CheckboxStatus::unchecked); };
    struct Case {
        const char* name;
        std::vector<NuvloBlock> children;
        QString percent;
    };
    // Progress is checked items over all checkboxes in the third child, and only if that child is
    // a nest. A note is left out of the total, so done, note, open is 1 of 2 and gives 50%, not
    // 33%. Indeterminate and unset boxes stay in the total but are not done: 1 of 3 gives 33%. A
    // missing or empty list gives 0% instead of dividing by zero.
    const Case cases[] = {
        {"one of two items", {paragraph("t"), paragraph("d"), nestable(BlockType::nest, {done(), open()})}, "50%"},
        {"a third", {paragraph("t"), paragraph("d"), nestable(BlockType::nest, {done(), open(), open()})}, "33%"},
        {"all", {paragraph("t"), paragraph("d"), nestable(BlockType::nest, {done(), done()})}, "100%"},
        {"indeterminate and unset are not done",
         {paragraph("t"), paragraph("d"),
          nestable(BlockType::nest, {checkbox("i", CheckboxStatus::indeterminate), checkbox("u", std::nullopt), done()})},
         "33%"},
        {"notes between items are no tasks",
         {paragraph("t"), paragraph("d"), nestable(BlockType::nest, {done(), paragraph("note"), open()})}, "50%"},
        {"header checkboxes are no items", {done(), done(), nestable(BlockType::nest, {open()})}, "0%"},
        {"no item list", {done(), done(), paragraph("not a nest")}, "0%"},
        {"an empty item list", {paragraph("t"), paragraph("d"), nestable(BlockType::nest, {})}, "0%"},
        {"children after the third do not count",
         {paragraph("t"), paragraph("d"), nestable(BlockType::nest, {done()}), open(), open()}, "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(progressText(todosProgress(c.children)), c.percent) << c.name;
}

TEST(ContainerParts, TakeWhatIsThere) {
    struct Case {
        const char* name;
        std::vector<NuvloBlock> children;
        std::size_t header;
        // Nullopt means there is no item list, while 0 means a list is there but empty.
        std::optional<std::size_t> items;
    };
    // Up to two leading children form the header, and fewer are accepted. A third child of another
    // type, such as a quote, is neither header nor item list.
    const Case cases[] = {
        {"none", {}, 0, std::nullopt},
        {"one", {paragraph("q")}, 1, std::nullopt},
        {"two", {paragraph("q"), paragraph("d")}, 2, std::nullopt},
        {"options", {paragraph("q"), paragraph("d"), nestable(BlockType::nest, {paragraph("a"), paragraph("b")})}, 2, 2},
        {"a quote is no item list", {paragraph("q"), paragraph("d"), nestable(BlockType::quote, {paragraph("a")})}, 2,
         std::nullopt},
        {"an empty nest", {paragraph("q"), paragraph("d"), nestable(BlockType::nest, {})}, 2, 0},
    };
    for (const auto& c : cases) {
        const auto parts = containerParts(c.children);
        EXPECT_EQ(parts.header.size(), c.header) << c.name;
        EXPECT_EQ(parts.items ? std::optional(parts.items->size()) : std::nullopt, c.items) << c.name;
    }
}

TEST(LinkOpening, OnlyWebAddressesOpen) {
    const std::pair<const char*, bool> cases[] = {
        {"https://wiki.example.com/plans/capture-v2", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/A", true},
        {"  https://example.com/padded  ", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.com", false},
        {"nuvlo://post/123", false},
        {"/relative/path", false},
        {"https://", false},
        {"", false},
        {"http://exa mple.com", false},
    };
    std::vector<QUrl> opened;
    // The opener holds a reference to the local list, so it must not stay installed after this
    // test returns.
    setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    for (const auto& [target, openable] : cases) {
        opened.clear();
        EXPECT_EQ(openLink(QString::fromUtf8(target)), openable) << target;
        // A refused link must not reach the opener at all; the return value alone would not show
        // that.
        EXPECT_EQ(opened.size(), openable ? 1u : 0u) << target;
    }
    setLinkOpener({});
}

TEST(NuvloEditorConfig, InitialiserAndSharedDefaults) {
    bool sent = false;
    // The arguments are positional with seven bools in a row, so two swapped ones still compile.
    NuvloEditorConfig made(NuvloEditorConfig::Version::v2, false, false, true, true, true, true, false, 20, 300);
    EXPECT_TRUE(made.selectable);
    EXPECT_FALSE(made.onSend);
    EXPECT_EQ(made.version, NuvloEditorConfig::Version::v2);
    EXPECT_EQ(made.baseFontSize, 20);
    EXPECT_EQ(made.maxHeight, 300);

    // A default-constructed configuration shows the toolbar and rounds its corners, but the shared
    // one does neither, so one cannot stand in for the other.
    const NuvloEditorConfig declared;
    EXPECT_TRUE(declared.showToolbar);
    EXPECT_TRUE(declared.rounded);

    // Kept until the end of the test, where it is put back as the shared configuration.
    const auto shared = NuvloEditorConfig::shared();
    EXPECT_FALSE(shared->showToolbar);
    EXPECT_FALSE(shared->rounded);
    EXPECT_TRUE(shared->editable);
    EXPECT_EQ(shared->baseFontSize, 16);
    EXPECT_EQ(NuvloEditorConfig::shared(), shared);

    auto replacement = std::make_shared<NuvloEditorConfig>();
    replacement->onSend = [&](const std::vector<NuvloBlock>&) { sent = true; };
    NuvloEditorConfig::setShared(replacement);
    NuvloEditorConfig::shared()->onSend({});
    EXPECT_TRUE(sent);
    // The replacement's callback refers to the local flag, so it has to be taken out here. The
    // checks since the swap are EXPECTs, which do not leave the test early when they fail.
    NuvloEditorConfig::setShared(shared);
}

}  // namespace
