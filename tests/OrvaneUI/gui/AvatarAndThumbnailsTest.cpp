#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>

#include "OrvaneUI/Images/AvatarView.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/ImageTestServer.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "OrvaneUI/Images/ThumbnailMemo.h"
#include "OrvaneUI/Images/ThumbnailViews.h"
#include "OrvaneUI/gui/KitTestSupport.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using namespace testing;
using nuvlo::testing::waitUntil;

class RemoteImageViewsTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        setEnvironment<RemoteImageLoaderKey>(window.get(), &loader);
        server.add("wide.png", encoded(twoToneImage(200, 100), "PNG"));
        server.add("bomb.png", declaredSizePNG(50'000, 50'000));
        server.add("broken.png", encoded(twoToneImage(200, 100), "PNG").left(60));
        ThumbnailMemo::shared().clear();
    }

    ImageTestServer server;
    RemoteImageLoader loader{nullptr, nuvlo::platform::verifiedTLSConfiguration(), {.allowPlainHTTP = true, .allowPrivateAddresses = true}};
};

TEST_F(RemoteImageViewsTest, AvatarFallbacksAndLoadedImages) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    auto* initial = new AvatarView(std::nullopt, "A");
    auto* rounded = new AvatarView(AvatarView::urlFromString(QString("not a url")), "B");
    rounded->size(40).shape(AvatarView::AvatarShape::rounded);
    auto* tile = new AvatarView(AvatarView::urlFromString(std::nullopt), "C");
    tile->size(40).shape(AvatarView::AvatarShape::tile).bgColor(QColor(52, 199, 89));
    auto* custom = new QLabel("ok");
    custom->setStyleSheet("color: black; font-size: 9px;");
    auto* withWidget = new AvatarView(std::nullopt, custom);
    withWidget->size(40);
    auto* loaded = new AvatarView(server.url("wide.png"), "D");
    loaded->size(40);
    auto* bomb = new AvatarView(server.url("bomb.png"), "E");
    bomb->size(40);
    auto* broken = new AvatarView(server.url("broken.png"), "F");
    broken->size(40);
    auto* fileURL = new AvatarView(AvatarView::urlFromString(QString("file:///etc/passwd")), "G");
    fileURL->size(40);
    for (AvatarView* avatar : {initial, rounded, tile, withWidget, loaded, bomb, broken, fileURL}) layout->addWidget(avatar);
    add(row);
    ASSERT_TRUE(waitUntil([&] { return loaded->hasImage(); }));
    nuvlo::testing::spin(std::chrono::milliseconds(300));  // the bad ones have had their chance
    saveScreenshot(grabbed(row), "avatars");

    EXPECT_EQ(initial->size(), QSize(28, 28));
    EXPECT_EQ(initial->fallbackFont().pixelSize(), 14);
    EXPECT_EQ(rounded->fallbackFont().pixelSize(), 20);
    const QImage first = render(initial);
    EXPECT_TRUE(closeColors(first.pixelColor(14, 3), QColor(142, 142, 147)));
    EXPECT_EQ(first.pixelColor(1, 1).alpha(), 0) << "outside the circle";
    const QImage square = render(tile);
    EXPECT_TRUE(closeColors(square.pixelColor(1, 1), QColor(52, 199, 89))) << "a tile has square corners";
    const QImage roundedImage = render(rounded);
    EXPECT_EQ(roundedImage.pixelColor(0, 0).alpha(), 0) << "rounded corners";
    EXPECT_TRUE(closeColors(roundedImage.pixelColor(20, 2), QColor(142, 142, 147)));

    // The 200 x 100 image is stretched over the square: red on the left half, blue on the right.
    const QImage stretched = render(loaded);
    EXPECT_TRUE(closeColors(stretched.pixelColor(8, 20), QColor(220, 60, 40), 8));
    EXPECT_TRUE(closeColors(stretched.pixelColor(32, 20), QColor(40, 90, 220), 8));
    for (AvatarView* failed : {bomb, broken, fileURL}) {
        EXPECT_FALSE(failed->hasImage());
        EXPECT_TRUE(closeColors(render(failed).pixelColor(20, 3), QColor(142, 142, 147))) << "the fallback stays";
    }
    EXPECT_EQ(loader.cachedCount(), 1);
}

TEST_F(RemoteImageViewsTest, AvatarRoundedCornerRadius) {
    const std::pair<qreal, qreal> cases[] = {{28, 6}, {40, 7}, {100, 10}, {1, 1}};
    for (const auto& [size, radius] : cases) EXPECT_EQ(AvatarView::cornerRadius(size), radius) << size;
}

TEST_F(RemoteImageViewsTest, AsyncThumbnailsShowTheImageOrKeepThePlaceholder) {
    const auto placeholder = [] {
        auto* label = new QLabel("…");
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet("background: #ddd;");
        return label;
    };
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    auto* plain = new AsyncThumbnailImage(server.url("wide.png"));
    plain->placeholder(placeholder).resizable();
    auto* small = new AsyncThumbnailImage(server.url("wide.png"));
    small->placeholder(placeholder).preferThumbnailSize(QSize(20, 20));
    auto* templated = new AsyncThumbnailImage(server.url("wide.png"));
    templated->placeholder(placeholder).resizable().renderingMode(AsyncThumbnailImage::RenderingMode::templateImage);
    auto* missing = new AsyncThumbnailImage(server.url("missing.png"));
    missing->placeholder(placeholder);
    auto* bomb = new AsyncThumbnailImage(server.url("bomb.png"));
    bomb->placeholder(placeholder);
    auto* local = new AsyncThumbnailImage(QUrl("file:///etc/hostname"));
    local->placeholder(placeholder);
    auto* nothing = new AsyncThumbnailImage(std::nullopt);  // the default placeholder shows nothing
    for (QWidget* thumbnail : std::initializer_list<QWidget*>{plain, small, templated, missing, bomb, local, nothing}) {
        thumbnail->setFixedSize(60, 40);
        layout->addWidget(thumbnail);
    }
    add(row);
    ASSERT_TRUE(waitUntil([&] { return plain->isShowingImage() && small->isShowingImage() && templated->isShowingImage(); }));
    nuvlo::testing::spin(std::chrono::milliseconds(300));
    saveScreenshot(grabbed(row), "async-thumbnails");

    EXPECT_EQ(small->shownImage()->size(), QSize(20, 20));
    EXPECT_TRUE(ThumbnailMemo::shared().find(ThumbnailMemo::sourceKey(server.url("wide.png")), QSize(20, 20)));
    for (AsyncThumbnailImage* failed : {missing, bomb, local, nothing}) EXPECT_FALSE(failed->isShowingImage());
    const auto options = templated->imageOptions();
    EXPECT_TRUE(options.resizable);
    EXPECT_EQ(options.renderingMode, AsyncThumbnailImage::RenderingMode::templateImage);
    const QImage drawn = render(templated);
    EXPECT_TRUE(closeColors(drawn.pixelColor(50, 20), QColor(0, 0, 0))) << "a template is drawn in the text colour";

    // The preferred size is shared by copies of the configuration.
    auto* other = new AsyncThumbnailImage(server.url("wide.png"));
    other->setConfig(small->config());
    small->preferThumbnailSize(QSize(30, 30));
    EXPECT_EQ(other->config()->preferThumbnailSize, QSize(30, 30));
    delete other;
}

TEST_F(RemoteImageViewsTest, ThumbnailsOfHeldImagesAndTheMemo) {
    const QImage source = twoToneImage(300, 200);
    const auto placeholder = [] { return new QWidget(); };
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    auto* plain = new ThumbnailImage(source, QSize(60, 40), placeholder);
    auto* first = new ThumbnailImageWrapper(source, QSize(100, 100), placeholder);
    auto* second = new ThumbnailImageWrapper(source, QSize(30, 30), placeholder);
    for (QWidget* thumbnail : std::initializer_list<QWidget*>{plain, first, second}) {
        thumbnail->setFixedSize(60, 60);
        layout->addWidget(thumbnail);
    }
    add(row);
    ASSERT_TRUE(waitUntil([&] { return plain->isShowingImage() && first->isShowingImage() && second->isShowingImage(); }));
    saveScreenshot(grabbed(row), "thumbnails");

    // Each size is drawn for itself: a thumbnail never stands in for another size.
    EXPECT_EQ(first->shownImage()->size(), QSize(100, 100));
    EXPECT_EQ(second->shownImage()->size(), QSize(30, 30));
    EXPECT_EQ(ThumbnailMemo::shared().count(), 2u) << "the plain thumbnail does not use the memo";

    // A wrapper for a size already drawn shows the memo's image without drawing again.
    const QImage marker = twoToneImage(7, 7);
    ThumbnailMemo::shared().store(ThumbnailMemo::sourceKey(source), QSize(50, 50), marker);
    auto* third = new ThumbnailImageWrapper(source, QSize(50, 50), placeholder);
    layout->addWidget(third);
    ASSERT_TRUE(waitUntil([&] { return third->isShowingImage(); }));
    EXPECT_EQ(third->shownImage()->size(), QSize(7, 7));
}

}  // namespace
}  // namespace orvane::ui
