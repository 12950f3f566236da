#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OrvaneUI/Overlays/ErrorsView.h"
#include "OrvaneUI/Overlays/PopoverWindow.h"
#include "OrvaneUI/Overlays/PulldownGesture.h"

namespace {

using namespace orvane::ui;

// One drag as a sequence of reported travels, then the release.
struct PullCase {
    const char* name;
    std::vector<double> travels;
    double release;
    std::vector<double> expectedTranslate;  // after each travel
    std::vector<int> tapsAfter;             // taps played so far after each travel
    bool reveals;
};

TEST(PulldownGesture, FollowsAtTheReducedRateTapsOnceAndRevealsOnlyPastTheThreshold) {
    const std::vector<PullCase> cases{
        {"short pull springs back", {20, 100}, 100, {8, 40}, {0, 0}, false},
        {"upward drag stays at rest", {-30, -200}, -200, {0, 0}, {0, 0}, false},
        {"exactly the threshold does not reveal", {150, 200}, 200, {60, 80}, {0, 0}, false},
        {"just past it taps and reveals", {150, 200.5}, 200.5, {60, 80.2}, {0, 1}, true},
        {"past, back and past again taps once", {250, 150, 260}, 260, {100, 60, 104}, {1, 1, 1}, true},
        {"tapped during the drag but released short springs back", {250, 180}, 180, {100, 72}, {1, 1}, false},
        {"a flick released past it reveals without a tap", {50}, 300, {20}, {0}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        PulldownGesture gesture;
        int taps = 0;
        for (std::size_t step = 0; step < row.travels.size(); ++step) {
            if (gesture.changed(row.travels[step])) ++taps;
            EXPECT_DOUBLE_EQ(gesture.translateY, row.expectedTranslate[step]) << "step " << step;
            EXPECT_EQ(taps, row.tapsAfter[step]) << "step " << step;
        }
        EXPECT_EQ(gesture.ended(row.release), row.reveals);
        EXPECT_FALSE(gesture.alreadyPlayedHaptics) << "the next drag may tap again";
        if (!row.reveals) {
            EXPECT_EQ(gesture.translateY, 0);
        }
        // The next drag past the threshold taps again.
        EXPECT_TRUE(gesture.changed(201));
    }
}

TEST(PopoverPlacement, OpensOnTheAskedSideFlipsWhenItHasNoRoomAndStaysOnTheScreen) {
    const QRect screen(0, 0, 800, 600);
    const QSize size(200, 100);
    struct Row {
        const char* name;
        QRect anchor;
        Edge side;
        QRect frame;
        Edge arrowSide;
    };
    const std::vector<Row> rows{
        {"below, centred", {300, 100, 101, 21}, Edge::bottom, {250, 121, 200, 100}, Edge::top},
        {"above, centred", {300, 300, 101, 21}, Edge::top, {250, 200, 200, 100}, Edge::bottom},
        {"trailing", {300, 300, 101, 21}, Edge::trailing, {401, 260, 200, 100}, Edge::leading},
        {"leading", {300, 300, 101, 21}, Edge::leading, {100, 260, 200, 100}, Edge::trailing},
        {"no room above: below instead", {300, 40, 101, 21}, Edge::top, {250, 61, 200, 100}, Edge::top},
        {"no room below: above instead", {300, 560, 101, 21}, Edge::bottom, {250, 460, 200, 100}, Edge::bottom},
        {"no room on the right: left", {700, 300, 51, 21}, Edge::trailing, {500, 260, 200, 100}, Edge::trailing},
        {"near the left edge: pushed inside", {0, 300, 10, 21}, Edge::bottom, {0, 321, 200, 100}, Edge::top},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PopoverPlacement placement = placePopover(row.anchor, size, row.side, screen);
        EXPECT_EQ(placement.frame, row.frame);
        EXPECT_EQ(placement.arrowSide, row.arrowSide);
        EXPECT_TRUE(screen.contains(placement.frame));
    }
    // The arrow points at the anchor even when the window was pushed aside, but stays clear of
    // the rounded corners.
    EXPECT_EQ(placePopover({300, 100, 101, 21}, size, Edge::bottom, screen).arrowPosition, 100);
    EXPECT_EQ(placePopover({0, 300, 10, 21}, size, Edge::bottom, screen).arrowPosition,
              PopoverWindow::kCornerRadius + PopoverWindow::kArrowLength);
    // A screen on the right of another: the popover stays on the anchor's screen.
    const QRect second(800, 0, 800, 600);
    EXPECT_TRUE(second.contains(placePopover({805, 100, 20, 20}, size, Edge::bottom, second).frame));
}

struct DescribedError {
    std::optional<std::string> description;
    std::string localized;
    std::optional<std::string> errorDescription() const { return description; }
    std::string localizedDescription() const { return localized; }
};

TEST(ErrorTexts, DescriptionFirstThenLocalizedTextRedactedAsTheLogIs) {
    EXPECT_EQ(errorDescriptionText(DescribedError{"Upload failed", "The operation failed"}), "Upload failed");
    EXPECT_EQ(errorDescriptionText(DescribedError{std::nullopt, "The operation failed"}), "The operation failed");
    EXPECT_EQ(errorDescriptionText(std::runtime_error("plain what")), "plain what");

    const QString shown = shownErrorText("GET https://files.example.test/a.png?X-Amz-Signature=abc123&x=1 failed, "
                                         "Authorization: Bearer eyJhbGciOi.secret.part");
    EXPECT_FALSE(shown.contains("abc123")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("eyJhbGciOi")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("files.example.test")) << "the rest of the text stays";
    // Markup stays text: the label shows it as written.
    EXPECT_EQ(shownErrorText("<b>bold</b> & more"), "<b>bold</b> & more");
}

}  // namespace

#include "OrvaneEssentials/Emoji.h"
#include "OrvaneUI/Overlays/EmojiCatalogue.h"

namespace {

using orvane::ui::EmojiCatalogue;
using orvane::ui::EmojiEntry;

const EmojiEntry* findEmoji(const QString& emoji) {
    for (const auto& entry : EmojiCatalogue::system().entries()) {
        if (entry.emoji == emoji) return &entry;
    }
    return nullptr;
}

TEST(EmojiCatalogue, ComesFromTheSystemsUnicodeDataNamedAndGrouped) {
    const EmojiCatalogue& catalogue = EmojiCatalogue::system();
    EXPECT_GT(catalogue.entries().size(), 1300u) << "every basic emoji, keycap and flag";
    struct Row {
        QString emoji;
        QString name;
        QString group;
    };
    const std::vector<Row> rows{
        {QString::fromUtf8("\U0001F600"), "grinning face", "Emoticons"},
        {QString::fromUtf8("\u263A\uFE0F"), "white smiling face", "Miscellaneous Symbols"},  // text by default: with its selector
        {QString::fromUtf8("\U0001F680"), "rocket", "Transport and Map Symbols"},
        {QString::fromUtf8("#\uFE0F\u20E3"), "keycap: #", "Keycaps"},
        {QString::fromUtf8("\U0001F1EF\U0001F1F5"), "flag: Japan", "Flags"},
        {QString::fromUtf8("\u00A9\uFE0F"), "copyright sign", "Other symbols"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const EmojiEntry* entry = findEmoji(row.emoji);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, row.name);
        EXPECT_EQ(catalogue.groups().value(entry->group), row.group);
    }
    // Plain digits and the number sign are no emoji of their own, only inside keycaps.
    EXPECT_EQ(findEmoji("1"), nullptr);
    EXPECT_EQ(findEmoji("#"), nullptr);
    // Grouped in the order of the groups, and every entry an emoji by the kit's own test.
    int group = 0;
    for (const auto& entry : catalogue.entries()) {
        EXPECT_GE(entry.group, group);
        group = entry.group;
        EXPECT_TRUE(orvane::essentials::isEmoji(entry.emoji.toStdString())) << entry.name.toStdString();
    }
}

TEST(EmojiCatalogue, SearchKeepsTheEntriesWhoseNameHoldsEveryWord) {
    const EmojiCatalogue& catalogue = EmojiCatalogue::system();
    EXPECT_EQ(catalogue.matching("").size(), catalogue.entries().size());
    EXPECT_EQ(catalogue.matching("   ").size(), catalogue.entries().size());
    const auto cats = catalogue.matching("Cat Face");
    ASSERT_FALSE(cats.empty());
    EXPECT_LT(cats.size(), 20u);
    for (const EmojiEntry* entry : cats) {
        EXPECT_TRUE(entry->name.contains("cat") && entry->name.contains("face")) << entry->name.toStdString();
    }
    EXPECT_TRUE(catalogue.matching("no such emoji anywhere").empty());

    const auto names = [](const std::vector<const EmojiEntry*>& entries) {
        QStringList found;
        for (const EmojiEntry* entry : entries) found << entry->name;
        return found;
    };
    // Queries that must find the same entries: every case, words repeated or held in other
    // words, and whatever a long query holds beyond the length the search reads.
    QString longQuery = QStringLiteral("cat face ");
    while (longQuery.size() < 32 * 1024) longQuery += QStringLiteral("ca ");
    const struct {
        QString query, same;
    } sameResults[] = {
        {"flag: japan", "FLAG: JAPAN"},
        {"japan", "Japan"},
        {"cat face", "face cat cat face"},
        {"cat face", "cat ca c face fac"},
        {longQuery, longQuery.left(EmojiCatalogue::kMaxQueryLength)},
    };
    for (const auto& c : sameResults) {
        SCOPED_TRACE(c.query.left(40).toStdString());
        const QStringList expected = names(catalogue.matching(c.same));
        EXPECT_EQ(names(catalogue.matching(c.query)), expected);
        EXPECT_FALSE(expected.isEmpty());
    }
    // A name's capitals are found by a query in lower case.
    EXPECT_TRUE(names(catalogue.matching("japan")).contains("flag: Japan"));
}

}  // namespace
