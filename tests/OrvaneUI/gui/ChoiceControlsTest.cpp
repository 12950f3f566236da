#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <array>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/CheckboxButtonStyle.h"
#include "OrvaneUI/Buttons/RadioButton.h"
#include "OrvaneUI/Buttons/RadioGroup.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Style/KitColors.h"

namespace choices {

enum class Fruit { apple, pear, plum };
constexpr std::array<Fruit, 3> allCases(Fruit) { return {Fruit::apple, Fruit::pear, Fruit::plum}; }

}  // namespace choices

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using choices::Fruit;

class ChoiceControls : public KitTest {
protected:
    int clicks = 0;
};

TEST_F(ChoiceControls, CheckboxLookPerStatusAndState) {
    const QColor tint(200, 40, 120);
    using Symbol = CheckboxLook::Symbol;
    struct Case {
        const char* name;
        CheckboxStatus status;
        bool hovering;
        bool pressed;
        bool enabled;
        QColor outline;
        QColor fill;
        Symbol symbol;
        bool ring;
    };
    const QColor gray = systemGray();
    const Case cases[] = {
        {"unchecked", CheckboxStatus::unchecked, false, false, true, gray, Qt::transparent, Symbol::none, false},
        // An unchecked box stays unfilled under the pointer.
        {"unchecked hovered", CheckboxStatus::unchecked, true, false, true, gray, Qt::transparent, Symbol::none, false},
        {"unchecked pressed", CheckboxStatus::unchecked, false, true, true, gray, Qt::transparent, Symbol::none, true},
        {"checked", CheckboxStatus::checked, false, false, true, tint, withOpacity(tint, 0.1), Symbol::checkmark, false},
        {"checked hovered", CheckboxStatus::checked, true, false, true, tint, withOpacity(tint, 0.2), Symbol::checkmark,
         false},
        {"indeterminate pressed", CheckboxStatus::indeterminate, false, true, true, tint, withOpacity(tint, 0.1),
         Symbol::minus, true},
        {"checked disabled", CheckboxStatus::checked, true, true, false, gray, withOpacity(gray, 0.1),
         Symbol::checkmark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckboxLook look = CheckboxLook::of(c.status, tint, c.hovering, c.pressed, c.enabled);
        EXPECT_EQ(look.outline, c.outline);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.symbol, c.symbol);
        EXPECT_EQ(look.pressedRing.has_value(), c.ring);
        if (c.ring) {
            EXPECT_EQ(*look.pressedRing, withOpacity(c.enabled ? tint : gray, 0.1));
        }
    }
}

TEST_F(ChoiceControls, CheckboxDrawsItsBoxAndClicksWithoutChangingTheStatus) {
    const QColor tint(200, 40, 120);
    PrimitiveButtonWrapper* box =
        inRow(CheckboxButtonStyle{tint}.makeBody(CheckboxStatus::checked, "Remember", [this] { ++clicks; }));
    CheckboxButtonStyleView* view = CheckboxButtonStyle::view(box);
    // The box area is 26 points; the label follows at the row's spacing.
    const QRectF area = view->boxArea();
    EXPECT_EQ(area.size(), QSizeF(26, 26));
    const QLabel* label = box->findChild<QLabel*>();
    EXPECT_GE(label->x(), 26);
    EXPECT_LE(label->x(), 26 + 12);

    QImage image = render(box);
    const QPoint outline(static_cast<int>(area.x()) + 5, static_cast<int>(area.y()) + 13);
    const QPoint inside = (area.topLeft() + QPointF(7, 7)).toPoint();  // in the fill, clear of the mark
    EXPECT_TRUE(closeColors(image.pixelColor(outline), tint, 30));
    EXPECT_TRUE(closeColors(image.pixelColor(inside), withOpacity(tint, 0.1), 3));
    hover(view);
    EXPECT_TRUE(closeColors(render(box).pixelColor(inside), withOpacity(tint, 0.2), 3));

    // A held press rings the box; released outside it runs nothing.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(view->look().pressedRing.has_value());
    const QPoint ring = (area.topLeft() + QPointF(2, 13)).toPoint();
    EXPECT_TRUE(closeColors(render(box).pixelColor(ring), withOpacity(tint, 0.1), 3));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(box->width() + 10, 5));
    EXPECT_FALSE(view->look().pressedRing.has_value());
    EXPECT_EQ(clicks, 0);

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(view->status(), CheckboxStatus::checked);  // the owner decides

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Remember");
    EXPECT_TRUE(accessible->state().checked);
    CheckboxButtonStyle::setStatus(box, CheckboxStatus::indeterminate);
    EXPECT_EQ(view->status(), CheckboxStatus::indeterminate);
    EXPECT_FALSE(accessible->state().checked);
    EXPECT_TRUE(accessible->state().checkStateMixed);
    CheckboxButtonStyle::setStatus(box, CheckboxStatus::unchecked);
    image = render(box);
    EXPECT_EQ(image.pixelColor(inside).alpha(), 0);
    EXPECT_TRUE(closeColors(image.pixelColor(outline), systemGray(), 30));
}

TEST_F(ChoiceControls, CheckboxToggleStatusAndClicks) {
    struct Case {
        bool isOn;
        bool isMixed;
        CheckboxStatus status;
    };
    for (const Case& c : {Case{false, false, CheckboxStatus::unchecked}, Case{true, false, CheckboxStatus::checked},
                          Case{true, true, CheckboxStatus::indeterminate},
                          Case{false, true, CheckboxStatus::indeterminate}}) {
        EXPECT_EQ(CheckboxToggle::statusFor(c.isOn, c.isMixed), c.status);
    }
    EXPECT_TRUE(CheckboxToggle::isOnFor(CheckboxStatus::checked));
    EXPECT_FALSE(CheckboxToggle::isOnFor(CheckboxStatus::unchecked));
    EXPECT_FALSE(CheckboxToggle::isOnFor(CheckboxStatus::indeterminate));

    CheckboxToggle* toggle = inRow(CheckboxToggleStyleCompatible{}.makeBody(false, "Sync"));
    std::vector<bool> reported;
    QObject::connect(toggle, &CheckboxToggle::toggled, [&](bool on) { reported.push_back(on); });
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(toggle->view()->status(), CheckboxStatus::checked);
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_EQ(toggle->view()->status(), CheckboxStatus::unchecked);
    toggle->setMixed(true);
    EXPECT_EQ(toggle->view()->status(), CheckboxStatus::indeterminate);
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_EQ(toggle->view()->status(), CheckboxStatus::checked);
    EXPECT_FALSE(toggle->isMixed());
    // Assistive technology presses it too.
    QAccessible::queryAccessibleInterface(toggle)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(toggle->view()->status(), CheckboxStatus::unchecked);
    EXPECT_EQ(reported, (std::vector<bool>{true, false, true, false}));
    // The toggle shows no pressed ring.
    QTest::mousePress(toggle, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(toggle->view()->look().pressedRing.has_value());
    QTest::mouseRelease(toggle, Qt::LeftButton, {}, QPoint(-20, -20));
}

TEST_F(ChoiceControls, ClickingARadioItemSwitchesTheGroupsSelection) {
    std::vector<Fruit> built;
    std::vector<RadioButton*> buttons;
    auto* group = new RadioGroup<Fruit>(Fruit::pear, [&](const Fruit& fruit, RadioItem* item) {
        built.push_back(fruit);
        static const char* names[] = {"Apple", "Pear", "Plum"};
        auto* button = new RadioButton(false, 8, QString(names[static_cast<int>(fruit)]));
        button->bind(item);
        buttons.push_back(button);
        return button;
    });
    add(group);
    std::vector<int> changes;
    QObject::connect(group, &RadioGroupBase::selectedIndexChanged, [&](int index) { changes.push_back(index); });
    const auto states = [&] {
        std::vector<bool> on;
        for (RadioButton* b : buttons) on.push_back(b->isOn());
        return on;
    };
    EXPECT_EQ(built, (std::vector<Fruit>{Fruit::apple, Fruit::pear, Fruit::plum}));
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));

    QTest::mouseClick(buttons[2]->control(), Qt::LeftButton, {}, buttons[2]->control()->rect().center());
    EXPECT_EQ(group->selected(), Fruit::plum);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
    // Clicking the chosen one again keeps it; the label chooses too.
    QTest::mouseClick(buttons[2]->control(), Qt::LeftButton, {}, buttons[2]->control()->rect().center());
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
    QTest::mouseClick(buttons[0]->label(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(group->selected(), Fruit::apple);
    // Space on the focused radio button chooses.
    QTest::keyClick(buttons[1]->control(), Qt::Key_Space);
    EXPECT_EQ(group->selected(), Fruit::pear);
    // Writing false to the chosen item changes nothing.
    group->items()[1]->setIsOn(false);
    EXPECT_EQ(group->selected(), Fruit::pear);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(changes, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(buttons[1]->control()->accessibleName(), "Pear");
    saveScreenshot(grabbed(group), "radio-group");
}

TEST_F(ChoiceControls, StandaloneRadioButtonAndSpacing) {
    auto* radio = inRow(new RadioButton(false, 0, QString("Large")));
    EXPECT_EQ(radio->control()->x(), radio->label()->geometry().right() + 1);
    int reports = 0;
    QObject::connect(radio, &RadioButton::isOnChanged, [&](bool on) {
        EXPECT_TRUE(on);
        ++reports;
    });
    QTest::mouseClick(radio->label(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(radio->isOn());
    QTest::mouseClick(radio->label(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(radio->isOn());  // a tap never turns it off
    // Nor a click on its own circle.
    QTest::mouseClick(radio->control(), Qt::LeftButton, {}, radio->control()->rect().center());
    EXPECT_TRUE(radio->isOn());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(radio->control())->isChecked());
    EXPECT_EQ(reports, 1);
    // The radio's circle is filled with the accent colour; a disabled one is drawn without any
    // accent: no pixel of its circle has the accent's hue.
    const auto accentPixels = [&] {
        const QImage image = render(radio->control());
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.alpha() > 128 && c.blue() - c.red() > 100 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(accentPixels(), 0) << "an enabled, checked radio shows the accent dot";
    radio->setEnabled(false);
    QApplication::processEvents();
    EXPECT_EQ(accentPixels(), 0);
}

TEST_F(ChoiceControls, RadioToggleTurnsOnAndStaysOn) {
    RadioToggle* toggle = inRow(RadioToggleStyle{}.makeBody(false, "Daily"));
    int turnedOn = 0;
    QObject::connect(toggle, &RadioToggle::turnedOn, [&] { ++turnedOn; });
    const QPoint centre = toggle->view()->circleArea().center().toPoint();
    EXPECT_EQ(render(toggle).pixelColor(centre).alpha(), 0);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(turnedOn, 1);
    const QImage image = render(toggle);
    EXPECT_TRUE(closeColors(image.pixelColor(centre), Qt::white, 10));  // the dot
    EXPECT_TRUE(closeColors(image.pixelColor(centre + QPoint(6, 0)), kLightAccent, 10));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
    EXPECT_EQ(accessible->role(), QAccessible::RadioButton);
    EXPECT_TRUE(accessible->state().checked);
}

TEST_F(ChoiceControls, ViewModelAnnouncesBeforeTheChange) {
    RadioGroupViewModel<Fruit> model(Fruit::apple);
    std::vector<Fruit> seen;
    QObject::connect(&model, &RadioGroupViewModelBase::objectWillChange, [&] { seen.push_back(model.selected()); });
    model.setSelected(Fruit::plum);
    model.setSelected(Fruit::plum);
    EXPECT_EQ(seen, (std::vector<Fruit>{Fruit::apple, Fruit::plum}));
    EXPECT_EQ(model.selected(), Fruit::plum);
}

}  // namespace
