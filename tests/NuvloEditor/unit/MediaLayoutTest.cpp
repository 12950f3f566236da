/*
 * Checks the arithmetic and string rules that place images and choose their addresses, without any
 * widget or network. One test turns stored address text into a URL and then into a preview and a
 * viewer rendition. The others compute gallery cells from an image count, a width, an optional
 * natural size and a placeholder height.
 */
#include <gtest/gtest.h>

#include "NuvloEditor/GalleryLayout.h"
#include "NuvloEditor/ImageRenditions.h"

namespace {

using namespace nuvlo::editor;

TEST(ImageRenditions, StoredImagesAreShownThroughRenditions) {
    const QString preview = "x-oss-process=image/format,jpg/auto-orient,1/resize,w_500/";
    const QString viewer = "x-oss-process=image/format,jpg/auto-orient,1/resize,w_1440/";
    struct Case {
        const char* text;
        QString previewURL;
        QString viewerURL;
    };
    // The processing query is added with ? or, when the address already has a query, with &. A
    // lower-case .gif is used unchanged for both sizes, while .GIF is treated like other images.
    // Stored text is taken as unencoded: a space becomes %20, and a literal %20 becomes %2520.
    const Case cases[] = {
        {"https://assets.example.com/u/1/shot.png", "https://assets.example.com/u/1/shot.png?" + preview,
         "https://assets.example.com/u/1/shot.png?" + viewer},
        {"https://assets.example.com/u/1/anim.gif", "https://assets.example.com/u/1/anim.gif",
         "https://assets.example.com/u/1/anim.gif"},
        {"https://assets.example.com/u/1/ANIM.GIF", "https://assets.example.com/u/1/ANIM.GIF?" + preview,
         "https://assets.example.com/u/1/ANIM.GIF?" + viewer},
        {"https://assets.example.com/a.png?v=2", "https://assets.example.com/a.png?v=2&" + preview,
         "https://assets.example.com/a.png?v=2&" + viewer},
        {"https://assets.example.com/my shot.png", "https://assets.example.com/my%20shot.png?" + preview,
         "https://assets.example.com/my%20shot.png?" + viewer},
        {"https://assets.example.com/a%20b.png", "https://assets.example.com/a%2520b.png?" + preview,
         "https://assets.example.com/a%2520b.png?" + viewer},
    };
    for (const auto& c : cases) {
        const auto url = storedImageURL(c.text);
        ASSERT_TRUE(url) << c.text;
        const ImageRenditions renditions(*url);
        // The default toString would show %20 as a space again and hide the encoding being
        // checked.
        EXPECT_EQ(renditions.previewURL.toString(QUrl::FullyEncoded), c.previewURL) << c.text;
        EXPECT_EQ(renditions.url.toString(QUrl::FullyEncoded), c.viewerURL) << c.text;
    }
    EXPECT_TRUE(isGIF(QUrl("https://a.example/x.gif")));
    EXPECT_FALSE(isGIF(QUrl("https://a.example/x.GIF")));
    EXPECT_FALSE(isGIF(QUrl("https://a.example/gif")));
    EXPECT_FALSE(storedImageURL(""));
}

TEST(GalleryLayout, OneImageSpansTheWidthAtItsAspectRatio) {
    // 600 wide at a ratio of 800 to 400 gives a height of 600 * 400 / 800 = 300, so the
    // placeholder height of 200 is not used.
    const auto layout = GalleryLayout::make(1, 600, QSizeF(800, 400), 200);
    ASSERT_EQ(layout.cells.size(), 1u);
    EXPECT_EQ(layout.cells[0], QRect(0, 0, 600, 300));
    EXPECT_EQ(layout.height, 300);
    // Without a usable size the image gets the placeholder's height.
    for (const auto& natural : {std::optional<QSizeF>(), std::optional(QSizeF(0, 400)), std::optional(QSizeF(800, 0))}) {
        // A missing size and a zero on either side are treated alike, which also keeps a zero
        // width out of the division.
        EXPECT_EQ(GalleryLayout::make(1, 600, natural, 200).height, 200);
    }
}

TEST(GalleryLayout, SeveralImagesFillAGridOfSquares) {
    // Two and four images use two columns, so four make a full 2 by 2 grid; the other counts here
    // use three.
    const std::pair<int, int> columns[] = {{0, 3}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {7, 3}};
    for (const auto& [count, expected] : columns) EXPECT_EQ(GalleryLayout::columnsFor(count), expected) << count;
    for (const int count : {2, 3, 4, 5, 7}) {
        // 361 divides evenly by neither 2 nor 3 and 800 not by 3, so rounding has to keep the
        // cells square and inside the width.
        for (const int width : {120, 361, 800}) {
            const auto layout = GalleryLayout::make(count, width, std::nullopt, 200);
            ASSERT_EQ(layout.cells.size(), static_cast<std::size_t>(count));
            for (const QRect& cell : layout.cells) {
                EXPECT_EQ(cell.width(), cell.height());
                EXPECT_GE(cell.left(), 0);
                // QRect::right() is left + width - 1, so a cell that ends exactly at the edge
                // reports width - 1. The same holds for bottom().
                EXPECT_LE(cell.right(), width - 1) << count << " images at " << width;
                EXPECT_LE(cell.bottom(), layout.height - 1);
            }
        }
    }
}

TEST(GalleryLayout, NoWidthOrNoImagesLaysOutEmpty) {
    // The natural size is usable here, yet a zero or negative width gives no cells and height 0,
    // not the placeholder's 200.
    for (const int width : {0, -5}) {
        for (const int count : {1, 2, 5}) {
            const auto layout = GalleryLayout::make(count, width, QSizeF(800, 400), 200);
            EXPECT_TRUE(layout.cells.empty());
            EXPECT_EQ(layout.height, 0);
        }
    }
    EXPECT_EQ(GalleryLayout::make(0, 600, std::nullopt, 200).height, 0);
}

}  // namespace
