#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyleView.h"
#include "OrvaneUI/Buttons/OutlinedMenu.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

// Three colours that cannot be mistaken for one another.
const ButtonColor kColors{QColor(200, 30, 30), QColor(30, 160, 30, 80), QColor(30, 30, 200, 120)};

QMenu* sampleMenu() {
    auto* menu = new QMenu;
    menu->addAction("Copy");
    menu->addAction("Share");
    return menu;
}

class OutlinedControls : public KitTest {
protected:
    PrimitiveButtonWrapper* button(const OutlinedButtonStyle& style, const QString& title = "Options") {
        auto* made = style.makeBody(title, [this] { ++clicks; });
        return style.block ? add(made) : inRow(made);
    }

    static OutlinedButtonStyleView* view(PrimitiveButtonWrapper* b) {
        return static_cast<OutlinedButtonStyleView*>(b->content());
    }

    void TearDown() override {
        for (QWidget* popup : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(popup) != nullptr) popup->hide();
        }
        KitTest::TearDown();
    }

    int clicks = 0;
};

TEST_F(OutlinedControls, ButtonColoursPerState) {
    struct Case {
        const char* name;
        bool dark;
        bool hovered;
        bool pressed;
        bool enabled;
        QColor background;
        bool greyBorder;
    };
    const Case cases[] = {
        {"outlined-button-idle-light", false, false, false, true, Qt::transparent, false},
        {"outlined-button-hover-light", false, true, false, true, kColors.hovered, false},
        {"outlined-button-pressed-light", false, false, true, true, kColors.pressed, false},
        // Pressing wins over hovering.
        {"outlined-button-pressed-hovered-light", false, true, true, true, kColors.pressed, false},
        {"outlined-button-disabled-light", false, true, false, false, Qt::transparent, true},
        {"outlined-button-hover-dark", true, true, false, true, kColors.hovered, false},
        {"outlined-button-disabled-dark", true, false, false, false, Qt::transparent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(kitPalette(c.dark));
        PrimitiveButtonWrapper* b = button({kColors});
        b->setEnabled(c.enabled);
        if (c.hovered) hover(view(b));
        if (c.pressed) QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        advance(200ms);
        saveScreenshot(grabbed(b), c.name);
        const QImage image = render(b);
        EXPECT_TRUE(closeColors(image.pixelColor(6, b->height() / 2), c.background, 3));
        const QColor border = c.greyBorder ? systemGray() : kColors.defaultColor;
        EXPECT_TRUE(closeColors(image.pixelColor(1, b->height() / 2), border, 3));
        EXPECT_EQ(b->findChild<QLabel*>()->palette().color(QPalette::WindowText), border);
        if (c.pressed) QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        delete b->parentWidget();
    }
}

TEST_F(OutlinedControls, PaddingFollowsTheSizeSquareAndBlock) {
    for (const ButtonSize size : kAllButtonSizes) {
        for (const bool square : {false, true}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(size) << (square ? " square" : ""));
            PrimitiveButtonWrapper* b = button({kColors, size, false, square});
            const QSize label = b->findChild<QLabel*>()->sizeHint();
            const QMargins padding = buttonPadding(size, square);
            EXPECT_EQ(b->size(), QSize(label.width() + padding.left() + padding.right(),
                                       label.height() + padding.top() + padding.bottom()));
            delete b->parentWidget();
        }
    }
    PrimitiveButtonWrapper* block = button({kColors, ButtonSize::normal, true});
    const QMargins margins = window->layout()->contentsMargins();
    EXPECT_EQ(block->width(), window->width() - margins.left() - margins.right());
    // The label stays centred in the full width.
    const QLabel* label = block->findChild<QLabel*>();
    EXPECT_NEAR(label->mapTo(block, label->rect().center()).x(), block->width() / 2, 1);
}

TEST_F(OutlinedControls, ButtonClicksByPointerAndKeyboardAndNamesItself) {
    PrimitiveButtonWrapper* b = button({kColors});
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // Released outside: the pressed tint goes, nothing runs.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(view(b)->isPressed());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 20, 5));
    EXPECT_FALSE(view(b)->isPressed());
    EXPECT_EQ(clicks, 1);
    for (const auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(b, key);
    EXPECT_EQ(clicks, 4);
    // A disabled button takes neither clicks nor keys.
    b->setEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(clicks, 4);
    b->setEnabled(true);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Options");
    EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 5);

    // A ring shows for focus moved by the keyboard, not for a click's or the window's.
    window->activateWindow();
    QApplication::processEvents();
    b->clearFocus();
    b->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(showsFocusRing(b));
    // The accent stands out 3:1 from the light window: the ring is drawn in it, opaque.
    EXPECT_TRUE(closeColors(render(b).pixelColor(b->width() / 2, 1), kLightAccent, 10));
    b->clearFocus();
    b->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_FALSE(showsFocusRing(b));
}

TEST_F(OutlinedControls, MenuOpensByClickAndKeyAlsoWhileLoading) {
    const QColor color(30, 140, 60);
    for (const bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "loading" : "ready");
        auto* menu = inRow(new OutlinedMenu(ButtonSize::normal, false, false, color, loading, sampleMenu(),
                                            makePlainLabel("Sort")));
        int opened = 0;
        QObject::connect(menu, &OutlinedMenu::menuOpened, [&] { ++opened; });
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(menu->menu()->isVisible());
        menu->menu()->hide();
        for (const auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
            QTest::keyClick(menu, key);
            EXPECT_TRUE(menu->menu()->isVisible());
            menu->menu()->hide();
        }
        QAccessible::queryAccessibleInterface(menu)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(menu->menu()->isVisible());
        menu->menu()->hide();
        EXPECT_EQ(opened, 5);
        // The menu sits under the button.
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(menu->menu()->pos(), menu->mapToGlobal(QPoint(0, menu->height())));
        menu->menu()->hide();
        EXPECT_EQ(menu->body()->findChild<CircularProgressView*>() != nullptr, loading);
        delete menu->parentWidget();
    }
}

TEST_F(OutlinedControls, MenuHugsItsOutlinedLabelWithoutIndicator) {
    const QColor color(30, 140, 60);
    auto* menu = inRow(new OutlinedMenu(ButtonSize::small, false, false, color, false, sampleMenu(),
                                        makePlainLabel("Sort")));
    const QSize label = menu->findChild<QLabel*>()->sizeHint();
    // Only the outlined padding around the label: no arrow, no system chrome.
    EXPECT_EQ(menu->size(), QSize(label.width() + 20, label.height() + 8));
    EXPECT_EQ(menu->body()->colors(), (ButtonColor{color, withOpacity(color, 0.1), withOpacity(color, 0.5)}));
    // The tint fades in over 0.2 s, easing out.
    hover(menu->body());
    advance(100ms);
    EXPECT_NEAR(menu->body()->backgroundColor().alphaF(), 0.1 * curveProgress(TimingCurve::easeOut, 0.5), 0.01);
    advance(100ms);
    EXPECT_TRUE(closeColors(render(menu).pixelColor(6, menu->height() / 2), withOpacity(color, 0.1), 3));
    unhover(menu->body());
    advance(200ms);
    EXPECT_EQ(render(menu).pixelColor(6, menu->height() / 2).alpha(), 0);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
    EXPECT_EQ(accessible->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Sort");
}

TEST_F(OutlinedControls, MenuButtonStyleUsesTheAccentAndOpensItsMenu) {
    const ButtonColor colors = OutlinedMenuButtonStyle::defaultColors();
    EXPECT_EQ(colors, (ButtonColor{kLightAccent, withOpacity(kLightAccent, 0.5), withOpacity(kLightAccent, 0.1)}));
    const OutlinedMenuButtonStyle style;
    EXPECT_EQ(style.size, ButtonSize::normal);
    EXPECT_FALSE(style.block);
    EXPECT_FALSE(style.square);
    OutlinedMenu* menu = inRow(style.makeBody(makePlainLabel("Filter"), sampleMenu()));
    hover(menu->body());
    advance(200ms);
    saveScreenshot(grabbed(menu), "outlined-menu-style-hover");
    EXPECT_TRUE(closeColors(render(menu).pixelColor(6, menu->height() / 2), withOpacity(kLightAccent, 0.5), 3));
    // A press shows no pressed tint: the menu opens instead.
    QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(menu->body()->isPressed());
    EXPECT_TRUE(menu->menu()->isVisible());
}

}  // namespace
