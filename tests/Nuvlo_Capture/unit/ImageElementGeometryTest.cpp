// Image sizes, boxes and renditions of the AI conversation, and the grid of a capture's images.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include <cmath>
#include <optional>
#include <string>

#include "Nuvlo_Capture/AISession/ImageElementGeometry.h"
#include "Nuvlo_Capture/AISession/ImageGridLayout.h"

namespace {

using nuvlo::capture::ImageElementGeometry;
using nuvlo::capture::ImageGridLayout;

TEST(ImageElementGeometry, NaturalSizeComesFromTheURLsQuery) {
    struct Case {
        std::string url;
        std::optional<QSizeF> size;
    };
    const Case cases[] = {
        {"https://cdn.example/a.png?width=800&height=400", QSizeF(800, 400)},
        {"https://cdn.example/a.png?height=400&width=800", QSizeF(800, 400)},
        {"https://cdn.example/a.png", QSizeF(350, 350)},                        // no query at all
        {"https://cdn.example/a.png?v=1", QSizeF(350, 350)},                    // neither item
        {"https://cdn.example/a.png?width=120", QSizeF(120, 350)},              // height defaults
        {"https://cdn.example/a.png?width=12.5&height=1e2", QSizeF(12.5, 100)},  // decimal forms
        {"https://cdn.example/a.png?width=a=640&height=480", QSizeF(640, 480)},  // after the last "="
        {"https://cdn.example/a.png?width=abc&height=10", std::nullopt},         // not a number
        {"https://cdn.example/a.png?width=%2010&height=10", std::nullopt},       // leading white space
        {"https://cdn.example/a.png?width=10px&height=10", std::nullopt},        // trailing text
        {"", std::nullopt},                                                     // never parses
        {"not a url at all", std::nullopt},
        {"file:///etc/passwd?width=1&height=1", std::nullopt},  // only web images are ever loaded
        {"javascript:alert(1)", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageElementGeometry::imageSize(c.url), c.size) << c.url;
    }
}

TEST(ImageElementGeometry, TheImageIsFittedIntoTwoThirdsOfTheContainerWidth) {
    struct Case {
        std::optional<QSizeF> natural;
        double containerWidth;
        QSizeF box;
    };
    const Case cases[] = {
        {QSizeF(800, 400), 600, QSizeF(390, 195)},
        {QSizeF(400, 800), 600, QSizeF(195, 390)},
        {QSizeF(500, 500), 600, QSizeF(390, 390)},
        {QSizeF(350, 350), 600, QSizeF(390, 390)},
        {std::nullopt, 600, QSizeF(390, 390)},     // no size: the square
        {QSizeF(800, 400), 0, QSizeF(0, 0)},       // nobody published a width: invisible
        // A size without area would divide by zero; it takes the default square instead.
        {QSizeF(0, 0), 600, QSizeF(390, 390)},
        {QSizeF(0, 300), 600, QSizeF(390, 390)},
        {QSizeF(300, 0), 600, QSizeF(390, 390)},
        {QSizeF(-10, 20), 600, QSizeF(390, 390)},
        {QSizeF(INFINITY, 20), 600, QSizeF(390, 390)},
    };
    for (const auto& c : cases) {
        const QSizeF box = ImageElementGeometry::displaySize(c.natural, c.containerWidth);
        EXPECT_NEAR(box.width(), c.box.width(), 1e-9) << (c.natural ? c.natural->width() : -1);
        EXPECT_NEAR(box.height(), c.box.height(), 1e-9) << (c.natural ? c.natural->height() : -1);
        EXPECT_TRUE(std::isfinite(box.width()) && std::isfinite(box.height()));
    }
}

TEST(ImageElementGeometry, TheInlineRenditionReplacesOnlyTheProcessingItem) {
    const auto thumbnail = ImageElementGeometry::thumbnailURL("https://oss.example/c.png?v=1&x-oss-process=image/resize,w_2000");
    ASSERT_TRUE(thumbnail);
    const auto items = QUrlQuery(*thumbnail).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], qMakePair(QString("v"), QString("1")));
    EXPECT_EQ(items[1], qMakePair(QString("x-oss-process"), QString("image/format,jpg/auto-orient,1/resize,w_500")));
    EXPECT_EQ(thumbnail->host(), "oss.example");
    EXPECT_EQ(thumbnail->path(), "/c.png");

    // Without the item (or with a name that only resembles it) the URL is loaded unchanged.
    for (const char* url : {"https://oss.example/c.png", "https://oss.example/c.png?v=2",
                             "https://oss.example/c.png?X-OSS-PROCESS=a"}) {
        const auto unchanged = ImageElementGeometry::thumbnailURL(url);
        ASSERT_TRUE(unchanged) << url;
        EXPECT_EQ(unchanged->toString(QUrl::FullyEncoded).toStdString(), std::string(url));
    }
    EXPECT_FALSE(ImageElementGeometry::thumbnailURL(""));
    EXPECT_FALSE(ImageElementGeometry::thumbnailURL("data:image/png;base64,AAAA"));
    EXPECT_EQ(ImageElementGeometry::withoutQuery(QUrl("https://oss.example/c.png?a=1&b=2")), "https://oss.example/c.png");
}

TEST(ImageGridLayout, RowsAndHeightsFollowTheImageCount) {
    constexpr int E = ImageGridLayout::kEmptyCell;
    struct Case {
        int count;
        std::vector<std::vector<int>> rows;
        double heightAt300;
    };
    const Case cases[] = {
        {2, {{0, 1}}, 150},
        {3, {{0, 1, 2}}, 100},
        {4, {{0, 1}, {2, 3}}, 300},
        {5, {{0, 1, 2}, {3, 4, E}}, 200},
        {6, {{0, 1, 2}, {3, 4, 5}}, 200},
        {7, {{0, 1, 2}, {3, 4, 5}, {6, E, E}}, 300},
        {8, {{0, 1, 2}, {3, 4, 5}, {6, 7, E}}, 300},
        {9, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, 300},
        {10, {{0}}, 300},  // ten or more: only the first, as a square
        {23, {{0}}, 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageGridLayout::rows(c.count), c.rows) << c.count;
        EXPECT_DOUBLE_EQ(ImageGridLayout::height(c.count, 300), c.heightAt300) << c.count;
    }
    EXPECT_TRUE(ImageGridLayout::rows(0).empty());
}

}  // namespace
