/*
 * Builds pagers of coloured pages with Back and Next buttons in an overlay, then checks page
 * geometry, sliding and button state. The proxy ties them together: the tests and the buttons
 * change the current page through it, and the row offset and the buttons follow. Slides run on the
 * test clock, so positions are read after advance().
 */
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Lists/HPageView.h"
#include "OrvaneUI/Lists/PageViewButtons.h"
#include "OrvaneUI/gui/KitTestSupport.h"

namespace orvane::ui {
namespace {

using namespace testing;
using namespace std::chrono_literals;

QWidget* colouredPage(const QString& text, const QColor& colour) {
    auto* page = new QLabel(text);
    page->setAlignment(Qt::AlignCenter);
    // A QLabel paints no background by default; without this the Window colour set below would not
    // show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(palette);
    return page;
}

class HPageViewTest : public KitTest {
protected:
    HPageView* pager(int count) {
        // Only the number of items matters; page text and colour come from the index. A count of 0
        // gives a pager without pages.
        std::vector<int> items(static_cast<std::size_t>(count));
        const QColor colours[] = {QColor(220, 60, 40), QColor(40, 150, 90), QColor(40, 90, 220), QColor(140, 70, 200)};
        auto* made = HPageView::forEach(items, [&](PageViewProxy* proxy, int, int index) {
            EXPECT_TRUE(proxy);
            // The colours repeat after four pages, so index 4 would use the first one again.
            return colouredPage(QString("Page %1").arg(index + 1), colours[index % 4]);
        });
        // The expectations are counted in this size: page n starts at x = 300 * n, and the overlay
        // builder is handed the same 300 by 160.
        made->setFixedSize(300, 160);
        made->overlayView([&](PageViewProxy& proxy, QSize size) {
            EXPECT_EQ(size, QSize(300, 160));
            auto* overlay = new QWidget;
            auto* row = new QHBoxLayout(overlay);
            // Stored in the fixture for the tests to click and inspect. A later pager() call
            // overwrites both, so they belong to the newest pager.
            prev = prevPageButton(proxy, PageAnimation{}, new QLabel("‹ Back"));
            next = nextPageButton(proxy, PageAnimation{}, new QLabel("Next ›"));
            row->addWidget(prev, 0, Qt::AlignBottom);
            row->addStretch();
            row->addWidget(next, 0, Qt::AlignBottom);
            return overlay;
        });
        return add(made);
    }

    // The buttons are hidden by opacity and keep their place in the row, so isVisible() would not
    // tell. The cast relies on the button's effect being an opacity effect.
    static qreal opacity(QWidget* button) {
        return static_cast<QGraphicsOpacityEffect*>(button->graphicsEffect())->opacity();
    }

    PrimitiveButtonWrapper* prev = nullptr;
    PrimitiveButtonWrapper* next = nullptr;
};

TEST_F(HPageViewTest, PagesOfFullSizeSideBySide) {
    auto* made = pager(3);
    EXPECT_EQ(made->proxy()->pagesCount(), 3);
    ASSERT_EQ(made->pages().size(), 3u);
    for (int index = 0; index < 3; ++index) {
        QWidget* page = made->pages()[static_cast<std::size_t>(index)];
        EXPECT_EQ(page->size(), made->size());
        EXPECT_EQ(page->mapTo(made, QPoint(0, 0)), QPoint(300 * index, 0));
    }
    EXPECT_EQ(made->overlay()->geometry(), made->rect());
}

TEST_F(HPageViewTest, PagingSlidesOnTheClockOrJumps) {
    auto* made = pager(3);
    made->proxy()->toggleNext(PageAnimation{300ms, TimingCurve::linear});
    // The current page changes at once; only the row takes time to follow.
    EXPECT_EQ(made->proxy()->currentPage(), 1);
    advance(150ms);
    // Linear timing makes 150 of 300 ms half the way, so half of a 300-pixel page. Page 1 then
    // stands at 300 - 150 = 150, and since the row travels one pixel per ms, the wider tolerance
    // below allows it to lag by 17 ms.
    EXPECT_NEAR(made->rowOffset(), -150, 1);
    EXPECT_NEAR(made->pages()[1]->mapTo(made, QPoint(0, 0)).x(), 150, 17) << "the row moves with the frames";
    advance(200ms);
    // 350 ms have passed, more than the slide takes; the offset stops exactly at one page width
    // and does not overshoot.
    EXPECT_EQ(made->rowOffset(), -300);
    EXPECT_EQ(made->pages()[1]->mapTo(made, QPoint(0, 0)), QPoint(0, 0));

    made->proxy()->toggleNext();  // no animation: at once
    EXPECT_EQ(made->rowOffset(), -600);
    made->proxy()->setCurrentPage(5);  // a direct write past the end is taken as it is
    // Page 5 gives -5 * 300 = -1500 although the last index is 2.
    EXPECT_EQ(made->rowOffset(), -1500);
}

TEST_F(HPageViewTest, ButtonsFollowTheProxy) {
    // Each pager starts on page 0, so Back is hidden at first, and Next needs at least a second
    // page. Hidden buttons must be disabled too, or they would still take clicks.
    const struct {
        int count;
        bool prevShown, nextShown;
    } cases[] = {{0, false, false}, {1, false, false}, {3, false, true}};
    for (const auto& c : cases) {
        auto* made = pager(c.count);
        EXPECT_EQ(opacity(prev), c.prevShown ? 1 : 0) << c.count;
        EXPECT_EQ(prev->isEnabled(), c.prevShown) << c.count;
        EXPECT_EQ(opacity(next), c.nextShown ? 1 : 0) << c.count;
        EXPECT_EQ(next->isEnabled(), c.nextShown) << c.count;
        // Leaves `prev` and `next` dangling until the next pager() call sets them again.
        delete made;
    }

    auto* made = pager(3);
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        // The light pass ends on page 1, so the dark pass has to be put back to the first page.
        made->proxy()->setCurrentPage(0);
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(made->proxy()->currentPage(), 1);
        advance(400ms);
        EXPECT_TRUE(prev->isEnabled());
        EXPECT_EQ(opacity(prev), 1);
        saveScreenshot(grabbed(made), dark ? "page-view-dark" : "page-view-light");
        QTest::mouseClick(next, Qt::LeftButton);
        advance(400ms);
        EXPECT_EQ(made->proxy()->currentPage(), 2);
        EXPECT_FALSE(next->isEnabled()) << "nothing after the last page";
        EXPECT_EQ(opacity(next), 0);
        QTest::mouseClick(prev, Qt::LeftButton);
        EXPECT_EQ(made->proxy()->currentPage(), 1);
    }
    // The overlay's empty middle lets clicks through to the page below.
    EXPECT_FALSE(made->overlay()->mask().contains(made->rect().center()));
    EXPECT_TRUE(made->overlay()->mask().contains(next->geometry().center()));
}

}  // namespace
}  // namespace orvane::ui
