/*
 * Checks the hover wrapper and the chat bubble through what they report and what they paint. Hover
 * calls back with a flag and an amount from 0 to 1; the tests record the calls and step the clock
 * to see the flag switch at once while the amount follows. The bubbles are laid out, rendered to
 * images and probed at single pixels to tell which side the tail is on.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Layout/ChatBubbleShape.h"
#include "OrvaneUI/Layout/Hover.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

using HoverTest = KitTest;

// One call of the hover callback; the last entry recorded is the current state.
struct Applied {
    bool isHover;
    qreal amount;
};

TEST_F(HoverTest, WithoutAnimationTheFlagAndAmountFlipAtOnce) {
    std::vector<Applied> applied;
    auto* hoverView = add(new Hover(std::nullopt, new FixedPanel("Hover me", {120, 40}, accentColor),
                                    [&](bool isHover, qreal amount) { applied.push_back({isHover, amount}); }));
    // The callback already runs once during construction, with the flag off, so the look is set
    // before any pointer arrives. The first hover then makes it two calls.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_FALSE(applied[0].isHover);
    hover(hoverView);
    EXPECT_TRUE(hoverView->isHover());
    EXPECT_EQ(applied.back().amount, 1);
    EXPECT_EQ(applied.size(), 2u);
    // Without an animation the change needs no frames, so nothing may be left waiting on the
    // clock.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    unhover(hoverView);
    EXPECT_FALSE(hoverView->isHover());
    EXPECT_EQ(applied.back().amount, 0);
    // Hidden while hovered: it does not stay hovered.
    hover(hoverView);
    hoverView->hide();
    EXPECT_FALSE(hoverView->isHover());
}

TEST_F(HoverTest, WithAnimationTheAmountMovesOnTheClock) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        std::vector<Applied> applied;
        auto* panel = new FixedPanel("Hover me", {140, 44}, accentColor);
        auto* hoverView = add(new Hover(HoverAnimation{200ms, TimingCurve::linear}, panel,
                                        [&, panel](bool isHover, qreal amount) {
                                            applied.push_back({isHover, amount});
                                            // Maps the amount to a fill opacity from 0.1 at rest
                                            // to 0.5 when hovered; half-way it is 0.3.
                                            panel->setFillOpacity(0.1 + 0.4 * amount);
                                        }));
        saveScreenshot(grabbed(hoverView), dark ? "hover-off-dark" : "hover-off-light");
        hover(hoverView);
        EXPECT_TRUE(applied.back().isHover);
        EXPECT_EQ(applied.back().amount, 0);  // the flag at once, the look follows
        advance(100ms);
        // 100 of 200 ms gives 0.5, and the tolerance of 0.1 equals 20 ms of travel. The next step
        // brings the total to 250 ms, past the end, so the amount must be exactly 1.
        EXPECT_NEAR(applied.back().amount, 0.5, 0.1);
        advance(150ms);
        EXPECT_EQ(applied.back().amount, 1);
        EXPECT_EQ(clock.pendingTimers(), 0u);  // at rest: no frames
        saveScreenshot(grabbed(hoverView), dark ? "hover-on-dark" : "hover-on-light");
        // Leaving half-way back: from where it is.
        unhover(hoverView);
        advance(100ms);
        EXPECT_FALSE(applied.back().isHover);
        EXPECT_NEAR(applied.back().amount, 0.5, 0.1);
        advance(200ms);
        EXPECT_EQ(applied.back().amount, 0);
        // The callback refers to `applied`, which ends with this pass, so the view must go first.
        delete hoverView;
    }
}

using ChatBubbleTest = KitTest;

TEST_F(ChatBubbleTest, FillsTheOutlineBehindItsContentWithTheTailOnItsSide) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        auto* row = new QWidget;
        auto* layout = new QVBoxLayout(row);
        // The markup is there to show that the label does not interpret it. This bubble is given
        // its fill colour, while the other leaves it out and is expected to be painted in the
        // accent colour.
        auto* theirs = new ChatBubbleView(ChatBubbleDirection::left, makePlainLabel("<b>Hello</b> there"),
                                          controlBackgroundColor());
        auto* mine = new ChatBubbleView(ChatBubbleDirection::right, makePlainLabel("A reply of mine, a bit longer"));
        setForegroundColor(mine, Qt::white);
        layout->addWidget(theirs, 0, Qt::AlignLeft);
        layout->addWidget(mine, 0, Qt::AlignRight);
        add(row);
        window->resize(320, 140);
        // Lets the pending layout run, so the bubbles have their final sizes before they are
        // rendered and their content positions are read.
        QApplication::processEvents();
        saveScreenshot(grabbed(row), dark ? "chat-bubbles-dark" : "chat-bubbles-light");

        // Outside text stays plain.
        EXPECT_EQ(theirs->content()->property("text").toString(), "<b>Hello</b> there");
        // The tail's corner is filled and the other bottom corner is not; the content sits inside.
        const QImage left = render(theirs);
        const QImage right = render(mine);
        const int bottom = left.height() - 1;
        // Samples one pixel in from each side of the bottom row. Edge pixels may be blended, so
        // the tail's colour is compared loosely, while the corner without a tail has to be fully
        // transparent.
        EXPECT_TRUE(closeColors(left.pixelColor(1, bottom), controlBackgroundColor(), 60));
        EXPECT_EQ(left.pixelColor(left.width() - 2, bottom).alpha(), 0);
        EXPECT_TRUE(closeColors(right.pixelColor(right.width() - 2, bottom), accentColor(), 60));
        EXPECT_EQ(right.pixelColor(1, bottom).alpha(), 0);
        // The left tail takes 4 pixels on its side and pushes the content over. A tail on the
        // right leaves the left inset at the plain padding.
        EXPECT_EQ(theirs->content()->x(), ChatBubbleView::kPadding + 4);
        EXPECT_EQ(mine->content()->x(), ChatBubbleView::kPadding);
        delete row;
    }
}

}  // namespace
