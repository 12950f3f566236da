/*
 * Opens popovers from three kinds of button with real clicks and keys, then reads back visibility,
 * focus, geometry and arrow side. A test adds a button to the fixture's window, drives it with
 * click or clickAt, and inspects the popover window the button hands out. An open popover sees the
 * next click before anything else does, so one is closed before the tests turn to another button.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "KitTestSupport.h"
#include "OverlayTestSupport.h"
#include "OrvaneUI/Overlays/Popover.h"
#include "OrvaneUI/Overlays/PopoverWindow.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

// The object name is what findChild looks up in the focus test, so the two must change together.
QWidget* popoverContent(const QString& text) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(makePlainLabel(text));
    auto* field = new QLineEdit;
    field->setObjectName("field");
    field->setPlaceholderText("Search");
    layout->addWidget(field);
    return content;
}

class PopoversTest : public KitTest {
protected:
    // Through the window system's path, as a real click comes: an open popup sees it first.
    void click(QWidget* widget) { clickAt(widget, widget->rect().center()); }
    // The point is in the widget's own coordinates; mapTo turns it into the window's, because the
    // event goes to the window handle. Events are processed before returning, so a caller can
    // check the result at once.
    void clickAt(QWidget* widget, QPoint point) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, point));
        QApplication::processEvents();
    }
};

TEST_F(PopoversTest, EachFormOpensOnAClickClosesOnTheNextAndOnEscapeWithTheFocusBack) {
    // For this form and the next, the edge is the side of the popover that carries the arrow, so
    // top places it below the button. PopoverView instead takes the side of the button to open on,
    // so bottom gives the same placement and the loop's checks fit all three.
    auto* simple = add(new SimplePopover(makePlainLabel("Simple"), Edge::top, [] { return popoverContent("From a view"); }));
    auto* labelled = add(new Popover(PopoverAttachmentAnchor::bounds(), Edge::top, [] { return popoverContent("Labelled"); },
                                     [] { return makePlainLabel("Popover"); }));
    auto* appKitLike = add(new PopoverView(Edge::bottom, [] { return makePlainLabel("Popover view"); },
                                           [] { return popoverContent("Kept content"); }));
    for (PopoverButton* button : std::initializer_list<PopoverButton*>{simple, labelled, appKitLike}) {
        SCOPED_TRACE(button->metaObject()->className());
        button->setFocus(Qt::TabFocusReason);
        click(button);
        ASSERT_TRUE(button->isPopoverShown());
        PopoverWindow* popover = button->popoverWindow();
        ASSERT_NE(popover, nullptr);
        EXPECT_TRUE(popover->isVisible());
        EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
        EXPECT_EQ(popover->screen(), button->screen());
        // The popover opens below the button, its arrow at the top pointing at it.
        EXPECT_GE(popover->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
        EXPECT_EQ(popover->placement().arrowSide, Edge::top);
        // Its first field has the focus, so one can type at once.
        auto* field = popover->findChild<QLineEdit*>("field");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->hasFocus());

        // Escape in the field closes the popover and gives the focus back to the button.
        QTest::keyClick(field, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(button->isPopoverShown());
        // The pointer was taken while the popover was open, so this relies on the window outliving
        // its closing.
        EXPECT_FALSE(popover->isVisible());
        EXPECT_TRUE(button->hasFocus());

        // Space opens it as a click does; a click on the button while open closes it, and the
        // next click opens it again: one click each, never two.
        QTest::keyClick(button, Qt::Key_Space);
        QApplication::processEvents();
        ASSERT_TRUE(button->isPopoverShown());
        // The open popup gets this press first. If the button then took the same click as a fresh
        // one, the popover would be open again here.
        click(button);
        EXPECT_FALSE(button->isPopoverShown());
        click(button);
        EXPECT_TRUE(button->isPopoverShown());
        // A click elsewhere closes it; then one click opens it again.
        clickAt(window.get(), QPoint(2, window->height() - 2));
        EXPECT_FALSE(button->isPopoverShown());
        click(button);
        EXPECT_TRUE(button->isPopoverShown());
        QTest::keyClick(button->popoverWindow(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(button->isPopoverShown());
    }
}

TEST_F(PopoversTest, PopoverViewKeepsItsContentAndMovesToANewEdgeWhileOpen) {
    int builds = 0;
    window->resize(420, 320);
    auto* view = add(new PopoverView(Edge::bottom, [] { return makePlainLabel("Options"); }, [&builds] {
        ++builds;
        return popoverContent("Built once");
    }));
    click(view);
    ASSERT_TRUE(view->isPopoverShown());
    PopoverWindow* popover = view->popoverWindow();
    // Popover geometry is in screen coordinates, so the button's must be too. bottom() and right()
    // name the last pixel inside: a button at y 100 and 30 high has bottom() 129, so a popover
    // starting at 130 passes.
    const QRect buttonOnScreen(view->mapToGlobal(QPoint()), view->size());
    EXPECT_GT(popover->geometry().top(), buttonOnScreen.bottom());

    view->setPreferredEdge(Edge::trailing);
    QApplication::processEvents();
    EXPECT_GT(popover->geometry().left(), buttonOnScreen.right());
    EXPECT_EQ(popover->placement().arrowSide, Edge::leading);

    QTest::keyClick(popover, Qt::Key_Escape);
    // Reopening must bring back the same window with the content built the first time, so the
    // builder's count stays at 1.
    click(view);
    EXPECT_EQ(view->popoverWindow(), popover);
    EXPECT_EQ(builds, 1);
}

TEST_F(PopoversTest, AttachmentAnchorsResolveInsideTheLabel) {
    const QRect bounds(0, 0, 100, 40);
    EXPECT_EQ(PopoverAttachmentAnchor::bounds().resolved(bounds), bounds);
    EXPECT_EQ(PopoverAttachmentAnchor::rect({10, 10, 20, 20}).resolved(bounds), QRect(10, 10, 20, 20));
    // A point is a fraction of the label's size: 1 * 100 and 0.5 * 40 give (100, 20), as a
    // rectangle of one pixel. A rect, by contrast, is taken in pixels as it stands.
    EXPECT_EQ(PopoverAttachmentAnchor::point({1, 0.5}).resolved(bounds), QRect(100, 20, 1, 1));
}

TEST_F(PopoversTest, Screenshots) {
    window->resize(360, 260);
    auto* simple = new SimplePopover(makePlainLabel("Click me"), Edge::top, [] { return popoverContent("A simple popover"); });
    window->layout()->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    add(simple);
    click(simple);
    ASSERT_NE(simple->popoverWindow(), nullptr);
    saveComposedScreenshots(window.get(), {simple->popoverWindow()}, "popover-simple");
    QTest::keyClick(simple->popoverWindow(), Qt::Key_Escape);

    auto* view = add(new PopoverView(Edge::trailing, [] { return makePlainLabel("Popover view"); },
                                     [] { return popoverContent("Opens on the trailing side"); }));
    click(view);
    ASSERT_NE(view->popoverWindow(), nullptr);
    saveComposedScreenshots(window.get(), {view->popoverWindow()}, "popover-view-trailing");
}

}  // namespace
