#include <cmath>
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/ButtonBodyView.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/FilledButtonStyle.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Layout/ViewHelpers.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

// A point on the fill, clear of the label and of the rounded corners.
QPoint fillPoint(const QWidget* button) { return {4, button->height() / 2}; }

class ButtonStyles : public KitTest {
protected:
    // In a row of its own, at its own width unless it is a block button.
    template <class Style>
    PrimitiveButtonWrapper* makeButton(const Style& style, const QString& title = "Send") {
        auto* button = style.makeBody(title, [this] { ++clicks; });
        if (style.block) {
            add(button);
            return button;
        }
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(button);
        layout->addStretch();
        add(row);
        return button;
    }

    static FilledButtonStyleView* filledView(PrimitiveButtonWrapper* button) {
        return static_cast<FilledButtonStyleView*>(button->content());
    }

    int clicks = 0;
};

TEST_F(ButtonStyles, FilledButtonColoursPerState) {
    struct Case {
        const char* name;
        bool dark;
        bool hovered;
        bool pressed;
        bool enabled;
        QColor expected;
    };
    const Case cases[] = {
        {"filled-normal-light", false, false, false, true, kLightAccent},
        {"filled-hover-light", false, true, false, true, brightened(kLightAccent, -0.05)},
        {"filled-pressed-light", false, false, true, true, brightened(kLightAccent, -0.1)},
        // Pressed while hovered: -0.1, not -0.15.
        {"filled-pressed-hovered-light", false, true, true, true, brightened(kLightAccent, -0.1)},
        {"filled-disabled-light", false, false, false, false, QColor(142, 142, 147)},
        {"filled-normal-dark", true, false, false, true, kDarkAccent},
        {"filled-hover-dark", true, true, false, true, brightened(kDarkAccent, -0.05)},
        {"filled-disabled-dark", true, false, false, false, QColor(152, 152, 157)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(kitPalette(c.dark));
        PrimitiveButtonWrapper* button = makeButton(FilledButtonStyle{});
        button->setEnabled(c.enabled);
        if (c.hovered) hover(filledView(button));
        if (c.pressed) QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        advance(200ms);
        saveScreenshot(grabbed(button), c.name);
        EXPECT_TRUE(closeColors(render(button).pixelColor(fillPoint(button)), c.expected));
        // The label stays white, disabled too.
        const auto* label = button->findChild<QLabel*>();
        EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));
        if (c.pressed) QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        delete button->parentWidget();
    }
}

TEST_F(ButtonStyles, HoverFadesOverTwoTenthsOfASecondWithEaseOut) {
    PrimitiveButtonWrapper* button = makeButton(FilledButtonStyle{});
    FilledButtonStyleView* view = filledView(button);
    hover(view);
    EXPECT_EQ(view->brightness(), 0);
    advance(100ms);
    EXPECT_NEAR(view->brightness(), -0.05 * 0.6837, 1e-3);
    EXPECT_TRUE(closeColors(render(button).pixelColor(fillPoint(button)), brightened(kLightAccent, -0.05 * 0.6837)));
    advance(100ms);
    EXPECT_NEAR(view->brightness(), -0.05, 1e-9);
    // Pressing jumps; it is not animated.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(view->brightness(), -0.1);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NEAR(view->brightness(), -0.05, 1e-9);
    // Nothing keeps ticking once the fade is over.
    advance(100ms);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ButtonStyles, DisabledButtonIgnoresHoverAndKeepsAnEarlierOne) {
    PrimitiveButtonWrapper* button = makeButton(FilledButtonStyle{});
    FilledButtonStyleView* view = filledView(button);
    button->setEnabled(false);
    hover(view);
    EXPECT_FALSE(view->isHovering());

    button->setEnabled(true);
    hover(view);
    advance(200ms);
    button->setEnabled(false);
    unhover(view);  // ignored while disabled
    EXPECT_TRUE(view->isHovering());
    EXPECT_TRUE(closeColors(render(button).pixelColor(fillPoint(button)), brightened(systemGray(), -0.05)));
}

TEST_F(ButtonStyles, ReleaseInsideClicksOnceAndOutsideNever) {
    PrimitiveButtonWrapper* button = makeButton(FilledButtonStyle{});
    const int w = button->width();
    const int h = button->height();
    struct Case {
        const char* name;
        std::vector<QPoint> moves;
        QPoint release;
        int clicks;
    };
    const Case cases[] = {
        {"still, inside", {}, {10, 10}, 1},
        {"dragged out, released outside", {{w + 30, h + 30}}, {w + 30, h + 30}, 0},
        {"dragged out and back", {{w + 30, 5}, {10, 10}}, {10, 10}, 1},
        {"released on the right edge", {}, {w, 10}, 0},
        {"released on the bottom edge", {}, {10, h}, 0},
        {"released on the left and top edges", {}, {0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(button->isPressed());
        for (const QPoint& point : c.moves) {
            QMouseEvent move(QEvent::MouseMove, point, button->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(button, &move);
            // Dragged outside, the button keeps its pressed look.
            EXPECT_EQ(filledView(button)->brightness(), -0.1);
        }
        QTest::mouseRelease(button, Qt::LeftButton, {}, c.release);
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(ButtonStyles, ReleaseTestFollowsResizeAndKeysClickToo) {
    PrimitiveButtonWrapper* button = makeButton(FilledButtonStyle{.block = true});
    window->resize(400, 200);
    QApplication::processEvents();
    EXPECT_EQ(button->measuredFrame(), QRectF(button->rect()));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 2, 5));
    EXPECT_EQ(clicks, 1);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    // A press that is interrupted by hiding the button clicks nothing.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    button->hide();
    EXPECT_FALSE(button->isPressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonStyles, BlockSpansTheWidthLoadingKeepsTheSizeAndStillClicks) {
    PrimitiveButtonWrapper* hugging = makeButton(FilledButtonStyle{});
    PrimitiveButtonWrapper* block = makeButton(FilledButtonStyle{.block = true});
    EXPECT_LT(hugging->width(), 120);
    const QMargins margins = window->layout()->contentsMargins();
    EXPECT_EQ(block->width(), window->width() - margins.left() - margins.right());
    // normal size: 12 left and right, 8 top and bottom around the label.
    const auto* label = hugging->findChild<QLabel*>();
    EXPECT_EQ(hugging->width(), label->sizeHint().width() + 24);
    EXPECT_EQ(hugging->height(), label->sizeHint().height() + 16);

    PrimitiveButtonWrapper* loading = makeButton(FilledButtonStyle{.loading = true});
    EXPECT_EQ(loading->size(), hugging->size());
    saveScreenshot(grabbed(loading), "filled-loading-light");
    EXPECT_FALSE(loading->findChild<QLabel*>()->isVisible());
    auto* spinner = loading->findChild<CircularProgressView*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->size(), QSize(14, 14));
    // Centred to the pixel: a 14-pixel spinner in a box of odd width or height sits half a pixel
    // off on that axis, whatever the font makes the box.
    const QPointF offCentre = QRectF(spinner->geometry()).center() -
                              QRectF(loading->findChild<LoadableButtonStyleView*>()->rect()).center();
    EXPECT_LE(std::abs(offCentre.x()), 0.5);
    EXPECT_LE(std::abs(offCentre.y()), 0.5);
    EXPECT_EQ(spinner->config()->strokeColor, QColor(Qt::white));
    QTest::mouseClick(loading, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonStyles, ShapesOfTheFill) {
    struct Case {
        const char* name;
        ButtonShape shape;
        bool cornerFilled;
    };
    const Case cases[] = {{"shape-tile", ButtonShape::tile(), true},
                          {"shape-radius-0", ButtonShape::roundedRectangle(0), true},
                          {"shape-automatic", ButtonShape::automatic(), false},
                          {"shape-capsule", ButtonShape::capsule(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrimitiveButtonWrapper* button = makeButton(FilledButtonStyle{.shape = c.shape}, "Shape");
        saveScreenshot(grabbed(button), c.name);
        EXPECT_EQ(render(button).pixelColor(0, 0).alpha() == 255, c.cornerFilled);
        delete button->parentWidget();
    }
}

TEST_F(ButtonStyles, TextButtonFillOpacities) {
    struct Case {
        const char* name;
        bool hovered;
        bool pressed;
        bool enabled;
        qreal opacity;
    };
    const Case cases[] = {
        {"text-normal", false, false, true, 0},       {"text-hover", true, false, true, 0.15},
        {"text-pressed", false, true, true, 0.1},     {"text-pressed-hovered", true, true, true, 0.1},
        {"text-disabled-hovered", true, false, false, 0},
    };
    const QColor color(220, 40, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrimitiveButtonWrapper* button = makeButton(TextButtonStyle{.color = color}, "Copy");
        auto* view = static_cast<TextButtonStyleView*>(button->content());
        if (c.hovered) hover(view);
        button->setEnabled(c.enabled);
        if (c.pressed) QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        advance(200ms);
        EXPECT_NEAR(view->fillOpacity(), c.opacity, 1e-9);
        saveScreenshot(grabbed(button), c.name);
        EXPECT_TRUE(closeColors(render(button).pixelColor(fillPoint(button)), withOpacity(color, c.opacity)));
        // The label keeps the colour when disabled.
        EXPECT_EQ(button->findChild<QLabel*>()->palette().color(QPalette::Disabled, QPalette::WindowText), color);
        if (c.pressed) QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
        delete button->parentWidget();
    }
}

TEST_F(ButtonStyles, SquareTextButtonPadsEquallyAroundASquareLabel) {
    PrimitiveButtonWrapper* button = makeButton(TextButtonStyle{.size = ButtonSize::small, .square = true}, "Wide label");
    const auto* label = button->findChild<QLabel*>();
    const int side = std::max(label->sizeHint().width(), label->sizeHint().height());
    EXPECT_EQ(button->size(), QSize(side + 8, side + 8));
    hover(button->content());
    advance(200ms);
    saveScreenshot(grabbed(button), "text-square-small-hover");
}

TEST_F(ButtonStyles, OutlinedAppearanceTintsOnHoverOnlyAndShowsItsSpinner) {
    const QColor color(30, 140, 60);
    auto* label = new QLabel("Options");
    QWidget* dressed = outlinedButtonAppearance(label, ButtonSize::normal, false, false, color, false);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(dressed);
    layout->addStretch();
    add(row);
    auto* view = static_cast<ButtonBodyView*>(dressed);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), color);
    saveScreenshot(grabbed(dressed), "outlined-normal");
    QImage image = render(dressed);
    EXPECT_EQ(image.pixelColor(dressed->width() / 2, dressed->height() / 2 + 12).alpha(), 0);  // no tint at rest
    EXPECT_TRUE(closeColors(image.pixelColor(1, dressed->height() / 2), color));  // the border, one point in
    EXPECT_EQ(image.pixelColor(0, dressed->height() / 2).alpha(), 0);

    // Hover is tracked also while disabled.
    dressed->setEnabled(false);
    hover(view);
    dressed->setEnabled(true);
    EXPECT_TRUE(view->isHovering());
    advance(200ms);
    saveScreenshot(grabbed(dressed), "outlined-hover");
    image = render(dressed);
    EXPECT_TRUE(closeColors(image.pixelColor(8, dressed->height() / 2), withOpacity(color, 0.1), 3));

    auto* loading = outlinedButtonAppearance(new QLabel("Options"), ButtonSize::normal, false, false, color, true);
    layout->addWidget(loading);
    QApplication::processEvents();
    saveScreenshot(grabbed(loading), "outlined-loading");
    EXPECT_EQ(loading->findChild<CircularProgressView*>()->config()->strokeColor, color);
}

}  // namespace
