#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Layout/SizeReaders.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

using SquareContainerTest = KitTest;

// A size change travels up one widget per turn of the event loop.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST_F(SquareContainerTest, SideIsTheLargerOfWidthAndHeightAndFollowsTheContent) {
    struct Case {
        QSize content;
        int side;
        QPoint contentAt;
    };
    const Case cases[] = {
        {{120, 40}, 120, {0, 40}},
        {{40, 120}, 120, {40, 0}},
        {{64, 64}, 64, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        auto* content = new FixedPanel("", c.content, accentColor);
        auto* square = add(new SquareContainer(content));
        EXPECT_EQ(square->size(), QSize(c.side, c.side));
        EXPECT_EQ(content->geometry(), QRect(c.contentAt, c.content));
        delete square;
    }

    // A longer content makes the square larger, a shorter one smaller again.
    auto* content = new FixedPanel("Label", {60, 24}, accentColor);
    auto* square = add(new SquareContainer(content));
    EXPECT_EQ(square->size(), QSize(60, 60));
    content->setPreferred({90, 24});
    settle();
    EXPECT_EQ(square->size(), QSize(90, 90));
    EXPECT_EQ(content->geometry(), QRect(0, 33, 90, 24));
    content->setPreferred({30, 50});
    settle();
    EXPECT_EQ(square->size(), QSize(50, 50));
}

TEST_F(SquareContainerTest, SizeReaderSettlesOnContentThatFollowsItsOwnSize) {
    // The content grows to a width of its own measured height, once: the reader then reports the
    // settled size and nothing more.
    auto* content = new FixedPanel("", {40, 30}, accentColor);
    std::vector<QSize> reported;
    auto* reader = new ViewSizeReader(content, [&](QSize size) {
        reported.push_back(size);
        content->setPreferred({std::max(size.width(), size.height() * 2), size.height()});
    });
    // At its own size, not stretched by the window.
    window->layout()->addWidget(reader);
    window->layout()->setAlignment(reader, Qt::AlignLeft | Qt::AlignTop);
    window->show();
    settle();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), QSize(60, 30));
    const std::size_t settled = reported.size();
    EXPECT_LE(settled, 3u);
    window->resize(window->width() + 10, window->height());
    settle();
    EXPECT_EQ(reported.size(), settled);  // a stable size reports nothing new
    EXPECT_EQ(reader->measuredSize(), QSize(60, 30));
}

TEST_F(SquareContainerTest, Screenshots) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        for (const QSize size : {QSize(120, 40), QSize(40, 120), QSize(64, 64)}) {
            auto* square = new SquareContainer(new FixedPanel(QString("%1x%2").arg(size.width()).arg(size.height()),
                                                              size, accentColor));
            // The square itself shows as a faint grey field around the content.
            square->setAutoFillBackground(true);
            QPalette colors = square->palette();
            colors.setColor(QPalette::Window, withOpacity(systemGray(), 0.25));
            square->setPalette(colors);
            layout->addWidget(square, 0, Qt::AlignTop);
        }
        add(row);
        saveScreenshot(grabbed(row), dark ? "square-container-dark" : "square-container-light");
        delete row;
    }
}

}  // namespace
