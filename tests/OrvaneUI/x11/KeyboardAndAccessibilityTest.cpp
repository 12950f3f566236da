// The kit's controls used from the keyboard on a real display, and what assistive technology
// reads of them: the focus ring follows Tab and survives the window losing and regaining the
// activation and a menu closing, a key held while the focus moves on leaves nothing pressed,
// the resize strip is reachable and movable by keyboard, and every control has a role and a
// name.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>

#include "OrvaneUI/Buttons/CheckboxButtonStyle.h"
#include "OrvaneUI/Buttons/LinkButtonStyle.h"
#include "OrvaneUI/Buttons/ListButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedMenu.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Buttons/SettingsButton.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Fields/SecurityCodeFieldStyle.h"
#include "OrvaneUI/Layout/ResizableView.h"
#include "OrvaneUI/Lists/FakeRefreshableIndicator.h"
#include "OrvaneUI/Lists/NavigationLinkCompatible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"
#include "OrvaneUI/gui/KitTestSupport.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

// Pixels of the accent colour's blue (the ring is the accent at half opacity).
int accentPixels(const QImage& image) {
    // The idle count need not be zero, because a control may have blue of its own, so callers
    // compare counts taken before and after the focus comes.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A pixel counts when it is mostly opaque and clearly more blue than red: red 120 and
            // blue 220 differ by 100 and count, while a grey with equal channels differs by 0 and
            // does not.
            if (qAlpha(pixel) >= 100 && qBlue(pixel) > qRed(pixel) + 60) ++count;
        }
    }
    return count;
}

// Fixture with a line edit as the fixed starting point of every Tab. Each test puts its control in
// the window after that field, so that one Tab from the field lands on it.
class KeyboardTest : public KitTest {
protected:
    // The base SetUp comes first, as the lines after it use the window. The window must be active
    // before the field asks for the focus: in an inactive window Qt only remembers the wish, and
    // QApplication::focusWidget() would not be the field.
    void SetUp() override {
        KitTest::SetUp();
        start = add(new QLineEdit);
        activate(window.get());
        start->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    // Returns void because ASSERT_TRUE can stand only in a void function. The wait is needed
    // because the window system grants the activation asynchronously, some time after
    // activateWindow() returns.
    static void activate(QWidget* top) {
        top->show();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        QApplication::processEvents();
    }

    // Tab from the field at the top of the window onto the next control.
    void tabOn() {
        // Going back to the field first makes the result independent of where the focus was. The
        // key is sent to the focus widget, as a real keyboard would do, and Qt then moves the
        // focus on with the Tab reason, unlike the mouse reason used here.
        start->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }

    QLineEdit* start = nullptr;
};

// The control is built by a function and not stored, so that each one comes into being only in its
// own turn of the loop, with no other case's control in the window.
struct FocusCase {
    const char* name;
    std::function<QWidget*()> make;
};

TEST_F(KeyboardTest, TheFocusRingFollowsTabAndOutlivesWindowSwitchesAndMenus) {
    const auto noop = [] {};
    const QColor accent = accentColor();
    // The lambdas that capture do so by reference; noop and accent are declared before this list
    // and so outlive it.
    const std::vector<FocusCase> cases{
        {"settings button", [] { return new SettingsButton(true, {}, nullptr); }},
        {"text button", [&] { return TextButtonStyle{}.makeBody("Copy", noop); }},
        {"checkbox", [&] { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::unchecked, "Remember", noop); }},
        {"radio toggle", [] { return RadioToggleStyle{}.makeBody(false, "Daily"); }},
        {"list button", [&] { return ListButtonStyle{}.makeBody("Inbox", noop); }},
        {"navigation row", [&] { return new NavigationLinkCompatible(std::nullopt, "Account", QIcon(), noop); }},
        {"outlined button",
         [&] {
             return OutlinedButtonStyle{ButtonColor{systemGray(), withOpacity(accent, 0.1), withOpacity(accent, 0.5)}}
                 .makeBody("Options", noop);
         }},
        {"outlined menu",
         [] {
             auto* menu = new QMenu;
             menu->addAction("Copy");
             return new OutlinedMenu(ButtonSize::normal, false, false, systemGray(), false, menu,
                                     makePlainLabel("Sort"));
         }},
        {"link", [&] { return LinkStyle{}.makeBody("Learn more", noop); }},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = inRow(c.make());
        start->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // The baseline is taken with the focus back on the field. The tinted outlined button can
        // have accent pixels without any ring, so the checks below ask for more than 30 pixels
        // above this count: 400 when idle means at least 431 with the ring.
        const int idle = accentPixels(grabbed(control));

        tabOn();
        // Either the control itself takes the focus or a widget inside it does; both count as
        // having reached it.
        ASSERT_TRUE(control->isAncestorOf(QApplication::focusWidget()) || control->hasFocus());
        const int ring = accentPixels(grabbed(control));
        EXPECT_GT(ring, idle + 30) << "no ring after Tab: " << idle << " then " << ring;
        saveScreenshot(grabbed(control), QStringLiteral("focus-ring-%1").arg(QString(c.name).replace(' ', '-')));

        // Another window takes the activation and gives it back.
        QWidget other;
        other.resize(100, 100);
        // Waiting until the other window is really active makes sure that the first one has lost
        // the activation before it is asked to take it back.
        activate(&other);
        activate(window.get());
        // Qt gives the focus back with the window-activation reason and not the Tab reason, so a
        // control that looked only at the latest reason would drop its ring here.
        EXPECT_GT(accentPixels(grabbed(control)), idle + 30) << "ring lost after switching windows";

        // A menu opens over the window and is closed with Escape.
        QMenu menu;
        menu.addAction("Paste");
        // popup() returns at once, where exec() would block the test before it could send Escape.
        menu.popup(window->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::keyClick(&menu, Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_FALSE(menu.isVisible());
        activate(window.get());
        EXPECT_GT(accentPixels(grabbed(control)), idle + 30) << "ring lost after a menu closed";
        // Deleting the row takes the control with it, as Qt deletes children with their parent. A
        // control left behind would be the one that the next case's Tab reaches.
        delete control->parentWidget();
        QApplication::processEvents();
    }
}

// Here the menu is the control's own and is opened from the keyboard with Space, where the test
// above opens an unrelated menu over the window.
TEST_F(KeyboardTest, TheOutlinedMenuKeepsItsRingWhenItsMenuClosesWithEscape) {
    auto* menu = new QMenu;
    menu->addAction("Copy");
    auto* control = inRow(new OutlinedMenu(ButtonSize::normal, false, false, systemGray(), false, menu,
                                           makePlainLabel("Sort")));
    const int idle = accentPixels(grabbed(control));
    tabOn();
    ASSERT_TRUE(control->hasFocus());
    QTest::keyClick(control, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_FALSE(menu->isVisible());
    // The activation may return only some time after the menu has closed, so the focus and the
    // ring are looked at after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(control->hasFocus());
    EXPECT_GT(accentPixels(grabbed(control)), idle + 30);
}

// The order is the point: Space goes down on the button, Tab moves the focus, and Space comes up
// on another widget. The button thus never receives the release that would normally end its press.
TEST_F(KeyboardTest, SpaceHeldWhileTabMovesOnLeavesNothingPressed) {
    int clicks = 0;
    const auto count = [&] { ++clicks; };
    const std::vector<FocusCase> cases{
        {"text button", [&] { return TextButtonStyle{}.makeBody("Copy", count); }},
        {"checkbox", [&] { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::unchecked, "Remember", count); }},
        {"list button", [&] { return ListButtonStyle{}.makeBody("Inbox", count); }},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // static_cast checks nothing at run time, so a case added to this list must build a
        // PrimitiveButtonWrapper.
        auto* button = static_cast<PrimitiveButtonWrapper*>(inRow(c.make()));
        start->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Taken while the field has the focus, this picture is what the button must match again at
        // the end, pixel for pixel.
        const QImage before = grabbed(button);

        tabOn();
        ASSERT_TRUE(button->hasFocus());
        // Only the press is sent; the matching release follows after the focus has moved.
        QTest::keyPress(button, Qt::Key_Space);
        ASSERT_TRUE(button->isPressed());
        QTest::keyClick(button, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_FALSE(button->hasFocus());
        // The release goes to whichever widget has the focus now, as it would from a real
        // keyboard.
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
        QApplication::processEvents();

        EXPECT_FALSE(button->isPressed());
        // The counter is shared by all cases and never reset, which works because it must still be
        // 0 after each one.
        EXPECT_EQ(clicks, 0);
        // Drawn as before the focus came: neither pressed nor ringed.
        EXPECT_EQ(grabbed(button), before);
        delete button->parentWidget();
        QApplication::processEvents();
    }
}

TEST_F(KeyboardTest, TheResizeStripMovesByKeyboardAndStaysWithinReachAtWidthZero) {
    auto* view = new ResizableView(Qt::Horizontal, Edge::trailing, 200, std::nullopt, std::nullopt,
                                   makePlainLabel("Resizable"));
    inRow(view);
    ResizeBar* bar = view->bar();
    EXPECT_EQ(view->width(), 200);
    tabOn();
    ASSERT_TRUE(bar->hasFocus());
    EXPECT_GT(accentPixels(grabbed(bar)), 0) << "the focused strip shows itself";
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Right);
    QApplication::processEvents();
    // Each arrow key is worth 10 pixels: two presses of Right take 200 to 220, and one of Left
    // then gives 210.
    EXPECT_EQ(view->width(), 220);
    QTest::keyClick(bar, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_EQ(view->width(), 210);
    QTest::keyClick(bar, Qt::Key_Up);  // across the strip: nothing
    QApplication::processEvents();
    EXPECT_EQ(view->width(), 210);

    // Dragged down to nothing: the strip is still there to grab and bring the view back.
    const auto drag = [&](int dx) {
        // The grip point is in the strip's own coordinates and is read anew on each call, since
        // the strip's geometry can differ between drags.
        const QPoint from = bar->rect().center();
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(dx, 0));
        QApplication::processEvents();
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(bar->mapToGlobal(from) + QPoint(dx, 0)));
        QApplication::processEvents();
    };
    // The view is 210 wide here, so 400 to the left asks for less than nothing. The width must
    // stop at the strip's thickness, where the strip fills the whole view.
    drag(-400);
    EXPECT_EQ(view->width(), ResizableView::kBarThickness);
    EXPECT_EQ(bar->geometry(), view->rect());
    EXPECT_TRUE(bar->isVisible());
    drag(100);
    EXPECT_GE(view->width(), 100);
    // And from the keyboard too.
    drag(-400);
    // The focus is given directly, with the Tab reason, because the drags before it used the
    // mouse.
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_GT(view->width(), ResizableView::kBarThickness);
}

// The widget is the one that assistive technology meets, which for a composite control may be an
// inner part, such as the row's button or the view's strip.
struct AccessibleCase {
    const char* name;
    QWidget* widget;
    QAccessible::Role role;
};

TEST_F(KeyboardTest, EveryControlHasARoleAndAName) {
    auto* link = inRow(new NavigationLinkCompatible(std::nullopt, "Account", QIcon(), [] {}));
    auto* resizable = inRow(new ResizableView(Qt::Horizontal, Edge::trailing, 200, std::nullopt, std::nullopt,
                                              makePlainLabel("Resizable")));
    // The field is kept apart from the body built around it, because the two are checked as
    // separate nodes: the field as editable text, the body as a grouping.
    auto* codeField = new QLineEdit;
    auto* code = inRow(SecurityCodeFieldStyle{6}.makeBody(codeField));
    auto* refresh = inRow(new FakeRefreshableIndicator);
    const AccessibleCase cases[] = {
        {"navigation row", link->button(), QAccessible::Link},
        {"resize strip", resizable->bar(), QAccessible::Grip},
        {"security code: the field that takes the keys", codeField, QAccessible::EditableText},
        {"security code: its boxes", code, QAccessible::Grouping},
        {"refresh indicator", refresh, QAccessible::ProgressBar},
    };
    for (const AccessibleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt keeps ownership of the interface it returns, so nothing is deleted here. The result
        // is null when a widget has no interface, hence the assertion before its use.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), c.role);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
        // Nothing here is a check box.
        EXPECT_FALSE(node->state().checkable);
    }
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(codeField);
    // The style was made for 6 digits, and the description has to tell a listener that number.
    EXPECT_TRUE(field->text(QAccessible::Description).contains("6"));
    // The navigation row presses as the keyboard does; the strip and the indicator do not.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(link->button())
                    ->actionInterface()
                    ->actionNames()
                    .contains(QAccessibleActionInterface::pressAction()));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(refresh)
                     ->actionInterface()
                     ->actionNames()
                     .contains(QAccessibleActionInterface::pressAction()));
}

}  // namespace
