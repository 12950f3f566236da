/*
 * Drives the image viewer's view and window in a real host window, fed with generated pictures
 * handed over directly or served by a test server. The fixture puts its own loader into the host
 * window's environment, and the view tests add a view to that window, run the event loop until
 * isLoading() turns false, then read what is shown. The window tests reach the opened window
 * through a static accessor, so that state outlives the widget that opened it and has to be closed
 * between tests.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "NuvloRuntime/Published.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/ImageTestServer.h"
#include "OrvaneUI/Images/ImageViewer.h"
#include "OrvaneUI/Images/ImageViewerGeometry.h"
#include "OrvaneUI/Images/ImageViewerView.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "OrvaneUI/Images/ZoomableScrollView.h"
#include "OrvaneUI/gui/KitTestSupport.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "support/RunTask.h"

namespace orvane::ui {
namespace {

using namespace testing;
using nuvlo::testing::waitUntil;
using Renderer = ImageViewerView::ImageRenderer;

class ImageViewerTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window->resize(480, 360);
        // The environment holds a plain pointer to the loader, so the views must go first.
        // KitTest::TearDown() destroys the window and its children while the loader, a member, is
        // still alive.
        setEnvironment<RemoteImageLoaderKey>(window.get(), &loader);
        server.add("full.png", encoded(twoToneImage(400, 200), "PNG"));
        server.add("small.png", encoded(twoToneImage(40, 20, QColor(250, 200, 0), QColor(0, 160, 90)), "PNG"));
        // 50,000 by 50,000 is 2.5 billion pixels, about 10 GB at four bytes each. The remote test
        // expects an error for it and no picture.
        server.add("bomb.png", declaredSizePNG(50'000, 50'000));
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    }
    void TearDown() override {
        // The accessor is null when a test opened no viewer window. Closing comes before the base
        // class destroys the host window.
        if (QWidget* viewer = ImageViewer::imageViewerWindow()) viewer->close();
        KitTest::TearDown();
    }

    ImageTestServer server;
    RemoteImageLoader loader{nullptr, nuvlo::platform::verifiedTLSConfiguration(), {.allowPlainHTTP = true, .allowPrivateAddresses = true}};
};

TEST_F(ImageViewerTest, ALocalImageIsFittedAndTheSpinnerGoes) {
    auto* view = add(new ImageViewerView(twoToneImage(800, 400)));
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }));
    saveScreenshot(grabbed(window.get()), "image-viewer-local");
    EXPECT_EQ(server.requests(), 0);
    // The image size is expected to be the view's own size here, not the 800 by 400 pixels of the
    // source, and the fit below is worked out from it.
    EXPECT_EQ(view->imageSize(), QSizeF(view->size()));
    ZoomableScrollView* scroll = view->scrollView();
    const auto fit = fitMagnification(QSizeF(scroll->viewport()->size()), view->imageSize());
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(scroll->magnification(), fit->fit);
    // Re-rendering does not move the zoom: the same fit every time.
    for (int i = 0; i < 3; ++i) {
        view->resize(view->size());
        // update() only schedules a repaint; processEvents() on the next line is what carries it
        // out, so each pass really draws again.
        window->update();
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(scroll->magnification(), fit->fit);
    }
    const QImage shot = grabbed(view);
    // A quarter across and halfway down lies well inside the picture, away from its edges and its
    // middle. The tolerance of 10 leaves room for scaling.
    EXPECT_TRUE(closeColors(shot.pixelColor(view->width() / 4, view->height() / 2), QColor(220, 60, 40), 10));
}

TEST_F(ImageViewerTest, RemoteImagesWithAndWithoutASmallVersion) {
    struct Case {
        const char* name;
        const char* url;
        const char* thumbnail;  // null: none
        bool showsImage;
        QSize imageSize;
        bool showsError;
    };
    // missing.png is never added to the server. Alone it must leave an error and no picture; with
    // small.png beside it the 40 by 20 picture stays and no error shows.
    const Case cases[] = {
        {"full image", "full.png", nullptr, true, {400, 200}, false},
        {"missing, no small version", "missing.png", nullptr, false, {}, true},
        {"bomb, no small version", "bomb.png", nullptr, false, {}, true},
        {"missing, small version stays", "missing.png", "small.png", true, {40, 20}, false},
        {"full image replaces the small one", "full.png", "small.png", true, {400, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Renderer renderer : {Renderer::cached, Renderer::noCached, Renderer::animatableCached}) {
            auto* view = add(new ImageViewerView(server.url(c.url), c.thumbnail ? std::optional(server.url(c.thumbnail)) : std::nullopt, renderer));
            ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }));
            nuvlo::testing::spin(std::chrono::milliseconds(100));  // a later full image has arrived too
            EXPECT_EQ(view->shownImage().has_value(), c.showsImage);
            // The check above does not stop the test when it fails, so the optional is tested
            // again before it is dereferenced.
            if (view->shownImage()) {
                EXPECT_EQ(view->shownImage()->size(), c.imageSize);
            }
            EXPECT_EQ(!view->errorText().isEmpty(), c.showsError);
            // The file name carries the case but not the renderer, so the other renderers would
            // overwrite the same file. "bomb, no small version" becomes
            // image-viewer-bomb-no-small-version.
            if (renderer == Renderer::cached) {
                saveScreenshot(grabbed(window.get()), QString("image-viewer-") + QString(c.name).replace(' ', '-').replace(",", ""));
            }
            // Deleting the view also takes it out of the window's layout, so the next one has the
            // window to itself.
            delete view;
        }
    }
}

TEST_F(ImageViewerTest, OnlyTheSpinnerShowsWhileTheImageLoads) {
    // Held before the view is made, so that the request cannot finish within the wait below.
    server.hold("slow.png");
    auto* view = add(new ImageViewerView(server.url("slow.png"), std::nullopt, Renderer::cached));
    nuvlo::testing::spin(std::chrono::milliseconds(200));
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(view->shownImage());
    EXPECT_TRUE(view->errorText().isEmpty());
    saveScreenshot(grabbed(window.get()), "image-viewer-loading");
    delete view;  // going away mid-load is safe
    // Runs the event loop once more, so that a late reply aimed at the deleted view would surface
    // inside this test.
    nuvlo::testing::spin(std::chrono::milliseconds(50));
}

TEST_F(ImageViewerTest, TheWindowIsSizedToTheImageWithinTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = screen->geometry();
    // One size larger than many screens, one small, and one unknown; the unknown size goes through
    // the same frame calculation.
    const std::optional<QSizeF> sizes[] = {QSizeF(4000, 3000), QSizeF(300, 200), std::nullopt};
    for (const auto& size : sizes) {
        auto* content = new QLabel("open");
        auto* viewer = add(new ImageViewer(content, nullptr, twoToneImage(300, 200), size));
        viewer->openWindow();
        QWidget* opened = ImageViewer::imageViewerWindow();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->geometry(), imageViewerWindowFrame(frame, size));
        EXPECT_TRUE(opened->windowTitle().isEmpty());
        delete viewer;
    }
    // The loop has already deleted the last viewer widget, yet its window is still found here: the
    // window does not depend on the widget that opened it.
    ASSERT_TRUE(waitUntil([] { return !ImageViewer::imageViewerWindow()->findChild<ImageViewerView*>()->isLoading(); }));
    saveScreenshot(ImageViewer::imageViewerWindow()->grab().toImage(), "image-viewer-window");
}

TEST_F(ImageViewerTest, ClicksOpenAWindowInPlaceOfThePreviousOneUnlessTheOwnerDrivesIt) {
    auto* clickable = new QLabel("click me");
    add(new ImageViewer(clickable, nullptr, twoToneImage(300, 200), QSizeF(300, 200)));
    QTest::mouseClick(clickable, Qt::LeftButton);
    QPointer<QWidget> first = ImageViewer::imageViewerWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    QTest::mouseClick(clickable, Qt::LeftButton);
    QWidget* second = ImageViewer::imageViewerWindow();
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible()) << "the previous window is closed";
    // Deletion through deleteLater() waits for the event loop. Delivering those events by hand
    // lets the QPointer show whether the old window is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "and dropped";

    nuvlo::runtime::Published<bool> presented(false);
    auto* driven = new QLabel("driven");
    add(new ImageViewer(driven, &presented, twoToneImage(300, 200), QSizeF(300, 200)));
    // Closed first, because a window still open from the earlier clicks would make the next check
    // fail whatever the click did.
    second->close();
    QTest::mouseClick(driven, Qt::LeftButton);
    EXPECT_FALSE(ImageViewer::imageViewerWindow()->isVisible()) << "a click does nothing when the owner drives";
    presented.set(true);
    QWidget* third = ImageViewer::imageViewerWindow();
    EXPECT_TRUE(third->isVisible());
    third->close();  // the user closes it
    // Closing must write false back to the owner's value. Otherwise the set(true) that follows
    // would be no change from true.
    EXPECT_FALSE(presented.get());
    presented.set(true);
    EXPECT_TRUE(ImageViewer::imageViewerWindow()->isVisible());
    presented.set(false);
    EXPECT_FALSE(ImageViewer::imageViewerWindow()->isVisible());
}

}  // namespace
}  // namespace orvane::ui
