/*
 * Checks that a picture view offers its source file when it is dragged out. Synthetic mouse events
 * start the drag, and a runner installed in the view records the URLs in place of a real drag and
 * drop. The tests cover a drag that carries a local file, a changed source URL, and the cases
 * where no drag may start. Files are written to a temporary folder that belongs to the fixture.
 */
#include <gtest/gtest.h>

#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "OrvaneUI/ImageFixtures.h"
#include "OrvaneUI/Images/DraggableImageView.h"
#include "OrvaneUI/gui/KitTestSupport.h"

namespace orvane::ui {
namespace {

using namespace testing;

class DraggableImageViewTest : public KitTest {
protected:
    void press(QWidget* widget, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    void move(QWidget* widget, QPoint at) {
        // A move event has no button of its own; the held left button appears only in the buttons
        // state, which is how a drag is told from plain hovering.
        QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // Presses on the view and moves far enough to start a drag; the URLs the drag carried.
    std::vector<QList<QUrl>> dragOut(DraggableImageView* view) {
        std::vector<QList<QUrl>> carried;
        // The runner refers to the local list, so each call installs a fresh one before it sends
        // any event. An empty list afterwards means that no drag was started.
        view->setDragRunner([&](QDrag* drag) {
            carried.push_back(drag->mimeData()->urls());
            EXPECT_FALSE(drag->pixmap().isNull());
            return Qt::CopyAction;
        });
        press(view, QPoint(10, 10));
        // The pointer travels 30 + 20 = 50 in Manhattan length, well past Qt's default start
        // distance of 10.
        move(view, QPoint(40, 30));
        return carried;
    }

    // GoogleTest builds a new fixture for each test, so each test gets its own folder, which is
    // removed together with its files.
    QTemporaryDir folder;
};

TEST_F(DraggableImageViewTest, DraggingOutCarriesTheFileItCameFrom) {
    // The space in the name shows that the path survives the way into a URL and back.
    const QString path = folder.filePath("report chart.png");
    const QByteArray bytes = encoded(twoToneImage(80, 40), "PNG");
    {
        // The inner scope closes the file, which flushes the bytes to disk before they are read
        // back.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto* view = add(new DraggableImageView(twoToneImage(80, 40), QUrl::fromLocalFile(path)));
    const auto carried = dragOut(view);
    ASSERT_EQ(carried.size(), 1u);
    ASSERT_EQ(carried[0].size(), 1);
    EXPECT_EQ(carried[0][0], QUrl::fromLocalFile(path));
    // A receiver that opens the URL gets the file itself.
    QFile received(carried[0][0].toLocalFile());
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    // Equal bytes mean that the receiver gets the original file and not a re-encoded picture.
    EXPECT_EQ(received.readAll(), bytes);

    // The owner's changes reach the next drag.
    const QString other = folder.filePath("other.png");
    view->setSourceURL(QUrl::fromLocalFile(other));
    // This file was not written, so only the URL is compared. at() throws when no drag took place,
    // which fails the test instead of reading past the end.
    EXPECT_EQ(dragOut(view).at(0).at(0), QUrl::fromLocalFile(other));
}

TEST_F(DraggableImageViewTest, NothingToDragWithoutAFileOrAPicture) {
    // Each case lacks one thing a drag needs: a URL, a picture, or a URL that points to a local
    // file.
    const struct {
        QImage image;
        QUrl url;
        const char* what;
    } cases[] = {
        {twoToneImage(8, 8), QUrl(), "no URL"},
        {QImage(), QUrl::fromLocalFile("/tmp/picture.png"), "no picture"},
        {twoToneImage(8, 8), QUrl("https://example.com/picture.png"), "a remote URL is no file of ours"},
    };
    for (const auto& c : cases) {
        auto* view = add(new DraggableImageView(c.image, c.url));
        EXPECT_TRUE(dragOut(view).empty()) << c.what;
        EXPECT_EQ(view->makeDragData(), nullptr) << c.what;
    }
}

TEST_F(DraggableImageViewTest, Screenshots) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        auto* view = add(new DraggableImageView(twoToneImage(120, 60), QUrl::fromLocalFile("/tmp/x.png")));
        view->setFixedSize(140, 80);
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "draggable-image-dark" : "draggable-image-light");
        // The window is shared by both rounds, so the light view has to go before the dark one is
        // added, or both would be in the second screenshot.
        delete view;
    }
}

}  // namespace
}  // namespace orvane::ui
