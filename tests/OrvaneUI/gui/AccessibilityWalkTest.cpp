// The whole kit from the keyboard, as a screen reader and a sighted keyboard user meet it: a
// window holding every focusable control of the kit is walked with Tab, in a light and a dark
// palette, left to right and right to left. Every stop must be one of the controls, report a
// role that says what it is (not a generic widget) and a name, and show a focus ring: pixels that
// change as the focus arrives, standing out at least 3:1 against what they showed before.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <functional>
#include <map>
#include <set>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Buttons/CheckboxButtonStyle.h"
#include "OrvaneUI/Buttons/FilledButtonStyle.h"
#include "OrvaneUI/Buttons/LinkButtonStyle.h"
#include "OrvaneUI/Buttons/ListButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedMenu.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/RadioButton.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Buttons/SettingsButton.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Buttons/ToggleButton.h"
#include "OrvaneUI/Fields/AutoGrowTextEditor.h"
#include "OrvaneUI/Fields/OutlinedTextFieldStyle.h"
#include "OrvaneUI/Fields/SecurityCodeFieldStyle.h"
#include "OrvaneUI/Layout/ResizableView.h"
#include "OrvaneUI/Lists/NavigationLinkCompatible.h"
#include "OrvaneUI/Overlays/EmojiPicker.h"
#include "OrvaneUI/Style/Contrast.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

struct Control {
    const char* name;
    std::function<QWidget*()> make;
};

std::vector<Control> everyControl() {
    const auto noop = [] {};
    const auto idle = []() -> QCoro::Task<void> { co_return; };
    return {
        {"filled button", [=] { return FilledButtonStyle{}.makeBody("Send", noop); }},
        {"text button", [=] { return TextButtonStyle{}.makeBody("Copy", noop); }},
        {"outlined button", [=] { return OutlinedButtonStyle{}.makeBody("Options", noop); }},
        {"outlined menu",
         [] {
             auto* menu = new QMenu;
             menu->addAction("Copy");
             return new OutlinedMenu(ButtonSize::normal, false, false, accentColor(), false, menu, makePlainLabel("Sort"));
         }},
        {"async filled button",
         [=] {
             auto* button = new AsyncButton("Save", std::nullopt, idle, makePlainLabel("Saving"));
             button->buttonStyle(FilledButtonStyle{});
             return button;
         }},
        {"async text button", [=] { return new AsyncButton("Retry", std::nullopt, idle, makePlainLabel("Retrying")); }},
        {"checkbox", [=] { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::checked, "Remember", noop); }},
        {"radio toggle", [] { return RadioToggleStyle{}.makeBody(true, "Daily"); }},
        {"radio button", [] { return new RadioButton(false, 8, "Weekly"); }},
        {"switch", [=] { return new ToggleButton(true, noop, makePlainLabel("Launch at login")); }},
        {"list button", [=] { return ListButtonStyle{}.makeBody("Inbox", noop); }},
        {"link", [=] { return LinkStyle{}.makeBody("Learn more", noop); }},
        {"settings button", [=] { return new SettingsButton(true, noop, nullptr); }},
        {"navigation row", [=] { return new NavigationLinkCompatible(std::nullopt, "Account", QIcon(), noop); }},
        {"outlined text field",
         [] {
             auto* field = new QLineEdit;
             field->setPlaceholderText("Email address");
             return OutlinedTextFieldStyle{}.makeBody(field);
         }},
        {"auto-growing editor", [] { return new AutoGrowTextEditor({}, QStringLiteral("Add a comment")); }},
        {"security code", [] { return SecurityCodeFieldStyle{6}.makeBody(new QLineEdit); }},
        {"resize strip",
         [] {
             return new ResizableView(Qt::Horizontal, Edge::trailing, 200, std::nullopt, std::nullopt,
                                      makePlainLabel("Resizable"));
         }},
        {"emoji picker", [] { return new EmojiPicker([](const QString&) {}, [] { return makePlainLabel("😀"); }); }},
    };
}

bool isGeneric(QAccessible::Role role) {
    return role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane ||
           role == QAccessible::Window;
}

// Pixels in `area` that changed between `before` and `after` to a colour standing out at least
// 3:1 against what was there.
int ringPixels(const QImage& before, const QImage& after, const QRect& area) {
    int count = 0;
    const QRect inside = area.intersected(before.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor was = before.pixelColor(x, y);
            const QColor now = after.pixelColor(x, y);
            if (was == now) continue;
            if (contrastRatio(was, now) >= 3.0) ++count;
        }
    }
    return count;
}

class AccessibilityWalkTest : public KitTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(AccessibilityWalkTest, EveryFocusStopHasARoleANameAndAVisibleRing) {
    const auto [dark, rightToLeft] = GetParam();
    QApplication::setPalette(kitPalette(dark));
    const std::vector<Control> controls = everyControl();
    window->resize(460, 1100);
    window->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto* start = add(new QLineEdit);
    start->setAccessibleName("start");
    std::map<QWidget*, const char*> made;
    for (const Control& c : controls) made[inRow(c.make())] = c.name;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    start->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const QImage baseline = grabbed(window.get());
    const QString variant = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", rightToLeft ? "rtl" : "ltr");

    std::set<QWidget*> reached;
    QImage rings = baseline;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (focus == start) break;
        QWidget* control = nullptr;
        for (const auto& [widget, name] : made) {
            if (widget == focus || widget->isAncestorOf(focus)) control = widget;
        }
        ASSERT_NE(control, nullptr) << "Tab stopped on a widget of no control: " << focus->metaObject()->className();
        const std::string name = made[control];
        SCOPED_TRACE(name);
        reached.insert(control);

        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(focus);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(isGeneric(node->role())) << "generic role " << node->role();
        EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty()) << "no name";

        const QImage focused = grabbed(window.get());
        const QRect area(control->mapTo(window.get(), QPoint(0, 0)), control->size());
        const QRect focusArea(focus->mapTo(window.get(), QPoint(0, 0)), focus->size());
        const int needed = std::max(40, 2 * std::min(focusArea.width(), focusArea.height()));
        const int ring = ringPixels(baseline, focused, area);
        EXPECT_GE(ring, needed) << "the ring shows " << ring << " pixels at 3:1 or more";
        // One picture with every ring drawn in, for a person to look at.
        QPainter painter(&rings);
        painter.drawImage(area.topLeft(), focused.copy(area));
    }
    saveScreenshot(rings, "accessibility-walk-" + variant);
    for (const auto& [widget, name] : made) {
        EXPECT_TRUE(reached.count(widget)) << name << " is never reached with Tab";
    }
}

INSTANTIATE_TEST_SUITE_P(LightDarkLtrRtl, AccessibilityWalkTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "dark" : "light") +
                                    (std::get<1>(info.param) ? "RightToLeft" : "LeftToRight");
                         });

// Tab and Shift+Tab leave the auto-growing editor as they leave any field; Ctrl+Tab types a tab.
TEST_F(KitTest, TheAutoGrowingEditorLetsTabMoveOn) {
    auto* before = add(new QLineEdit);
    auto* editor = add(new AutoGrowTextEditor({}, QStringLiteral("Comment")));
    auto* after = add(new QLineEdit);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    editor->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(editor, "ab");
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(editor, "c");
    EXPECT_EQ(editor->text(), "ab\tc");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(editor->text(), "ab\tc");
    editor->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
}

}  // namespace
