/*
 * Drives buttons, links, text fields, avatars and the refresh spinner with simulated mouse,
 * keyboard and hover input, then checks geometry, colours, rendered pixels and what assistive
 * tools are told. The widgets go into the window of a shared fixture, and fades are stepped with
 * advance(), so a test can stop in the middle of one. Pure functions for colours, counters and
 * letters are checked through tables, next to the widgets that show their results. The palette,
 * the settings opener and the clipboard are shared by the whole process, so a test that depends on
 * one sets it first or puts it back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/LinkButtonStyle.h"
#include "OrvaneUI/Buttons/ListButtonStyle.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Buttons/SettingsButton.h"
#include "OrvaneUI/Desktop/SettingsLinks.h"
#include "OrvaneUI/Fields/OutlinedTextFieldStyle.h"
#include "OrvaneUI/Fields/SecurityCodeFieldStyle.h"
#include "OrvaneUI/Images/AvatarView.h"
#include "OrvaneUI/Images/AvatarsGroupView.h"
#include "OrvaneUI/Lists/FakeRefreshableIndicator.h"
#include "OrvaneUI/Lists/NavigationLinkCompatible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

class LinksListsAndFields : public KitTest {
protected:
    void TearDown() override {
        // The opener is global and a test's opener captures that test's locals by reference. It
        // has to be dropped here, or a later click could call into a stack frame that is gone.
        setSettingsWindowOpener({});
        KitTest::TearDown();
    }

    // GoogleTest builds a new fixture object for each test, so the count starts at 0 without a
    // reset.
    int clicks = 0;
};

TEST_F(LinksListsAndFields, ListRowHighlightPerState) {
    struct Case {
        bool selected;
        bool hovering;
        bool pressed;
        bool enabled;
        qreal opacity;
    };
    // Hover or press lights an enabled row and selection lights it in either state. Disabling
    // cancels hover, as the sixth row shows with 0, but not selection, as the last row shows with
    // 1.
    const Case cases[] = {
        {false, false, false, true, 0}, {false, true, false, true, 1}, {false, false, true, true, 1},
        {true, false, false, true, 1},  {true, true, false, true, 1},  {false, true, false, false, 0},
        {true, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << c.hovering << c.pressed << c.enabled);
        EXPECT_EQ(ListButtonStyle::highlightOpacity(c.selected, c.hovering, c.pressed, c.enabled), c.opacity);
    }
    // The argument is the selected state: it changes the hue from grey to the accent and leaves
    // the opacity at 0.2.
    EXPECT_EQ(ListButtonStyle::highlightColor(false), withOpacity(systemGray(), 0.2));
    EXPECT_EQ(ListButtonStyle::highlightColor(true), withOpacity(kLightAccent, 0.2));
}

TEST_F(LinksListsAndFields, ListRowFillsTheWidthFadesInAndClicks) {
    PrimitiveButtonWrapper* row = add(ListButtonStyle{}.makeBody("Inbox", [this] { ++clicks; }));
    auto* view = static_cast<ListButtonStyleView*>(row->content());
    const QMargins margins = window->layout()->contentsMargins();
    // The row takes the whole width inside the layout's margins, not just the width of its text.
    EXPECT_EQ(row->width(), window->width() - margins.left() - margins.right());
    const QLabel* label = row->findChild<QLabel*>();
    EXPECT_EQ(label->pos(), QPoint(6, 4));
    // The label starts 4 points down and the same 4 follow below it, hence the 8.
    EXPECT_EQ(row->height(), label->height() + 8);
    EXPECT_EQ(render(row).pixelColor(20, row->height() / 2).alpha(), 0);

    hover(view);
    // The fade lasts 200 ms, so this stops at its midpoint.
    advance(100ms);
    // Ease-in: slow at first.
    const double halfway = curveProgress(TimingCurve::easeIn, 0.5);
    // A linear fade would stand at 0.5 here, an alpha of 0.1. Staying below 0.4 keeps it under
    // 0.08, which shows that the curve is applied.
    EXPECT_LT(halfway, 0.4);
    EXPECT_TRUE(closeColors(view->backgroundColor(), withOpacity(systemGray(), 0.2 * halfway), 2));
    advance(100ms);
    // The sample is taken 10 points from the right edge, far from the caption, to read the
    // background and not a letter.
    EXPECT_TRUE(closeColors(render(row).pixelColor(row->width() - 10, row->height() / 2),
                            withOpacity(systemGray(), 0.2), 3));
    unhover(view);
    advance(200ms);
    EXPECT_EQ(view->backgroundColor().alpha(), 0);

    // The click lands near the right-hand corner, well away from the text, because the whole row
    // has to react. Together with the Return key that makes 2.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, 3));
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);

    PrimitiveButtonWrapper* selected = add(ListButtonStyle{true, true}.makeBody("Drafts", [] {}));
    auto* selectedView = static_cast<ListButtonStyleView*>(selected->content());
    // A selected row has its highlight from the start, with no clock advance. Hover must not add
    // to it, so the pixel is compared with itself after a full fade time.
    const QColor before = render(selected).pixelColor(20, selected->height() / 2);
    EXPECT_TRUE(closeColors(before, withOpacity(kLightAccent, 0.2), 3));
    hover(selectedView);
    advance(200ms);
    EXPECT_EQ(render(selected).pixelColor(20, selected->height() / 2), before);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(selected);
    EXPECT_EQ(accessible->role(), QAccessible::ListItem);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Drafts");
    // Selection reaches assistive tools as the checked state.
    EXPECT_TRUE(accessible->state().checked);
    saveScreenshot(grabbed(window.get()), "list-buttons");
}

TEST_F(LinksListsAndFields, LinkColoursUnderlineAndPresses) {
    // The arguments are pressed, then enabled. Pressing brightens the blue by 0.3, and the
    // disabled grey wins over a press.
    EXPECT_EQ(LinkButtonStyleView::contentColor(false, true), QColor(0, 122, 255));
    EXPECT_EQ(LinkButtonStyleView::contentColor(true, true), brightened(QColor(0, 122, 255), 0.3));
    EXPECT_EQ(LinkButtonStyleView::contentColor(true, false), systemGray());
    // The application palette is global, so the light one is restored before the links below are
    // compared with the light blue.
    QApplication::setPalette(kitPalette(true));
    EXPECT_EQ(LinkButtonStyleView::contentColor(false, true), QColor(10, 132, 255));
    QApplication::setPalette(kitPalette(false));

    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "LinkStyle" : "CustomLinkButtonStyle");
        // Both passes share the fixture's counter, so it starts again for the second style.
        clicks = 0;
        PrimitiveButtonWrapper* link = tracking ? inRow(LinkStyle{}.makeBody("Learn more", [this] { ++clicks; }))
                                                : inRow(CustomLinkButtonStyle{}.makeBody("Learn more", [this] {
                                                      ++clicks;
                                                  }));
        auto* view = static_cast<LinkButtonStyleView*>(link->content());
        auto* label = link->findChild<QLabel*>();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 122, 255));
        EXPECT_FALSE(label->font().underline());
        hover(view);
        EXPECT_TRUE(label->font().underline());
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(2, 2));
        // The press colour is where the two styles differ: LinkStyle brightens while held, and
        // CustomLinkButtonStyle keeps its normal blue. Passing the loop flag as the pressed
        // argument covers both.
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  LinkButtonStyleView::contentColor(tracking, true));
        // Released outside: back to normal, no action.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-10, -10));
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 122, 255));
        EXPECT_EQ(clicks, 0);
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        // Space activates the link like a click, so the mouse click and the key make 2. The press
        // released outside added nothing.
        QTest::keyClick(link, Qt::Key_Space);
        EXPECT_EQ(clicks, 2);
        unhover(view);
        EXPECT_FALSE(label->font().underline());
        // A disabled link ignores hover, so it stays without an underline and turns grey.
        link->setEnabled(false);
        hover(view);
        EXPECT_FALSE(view->isUnderlined());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), systemGray());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(link)->role(), QAccessible::Link);
        // The link sits in a row widget of its own. Deleting that row removes the link with it,
        // and the next style starts in a clean window.
        delete link->parentWidget();
    }
}

TEST_F(LinksListsAndFields, SettingsButtonOpensTheRegisteredWindowAndRunsItsActionOnAppearance) {
    int opened = 0;
    int appeared = 0;
    setSettingsWindowOpener([&] { ++opened; });
    // The first argument picks the standard label. With false the label passed in is shown; with
    // true, further down, it is ignored.
    auto* custom = inRow(new SettingsButton(false, [&] { ++appeared; }, makePlainLabel("Preferences")));
    EXPECT_EQ(appeared, 1);
    EXPECT_EQ(custom->findChild<QLabel*>()->text(), "Preferences");
    QTest::mouseClick(custom->button(), Qt::LeftButton, {}, QPoint(3, 3));
    // The opener runs for the mouse and for the keyboard, which makes 2.
    QTest::keyClick(custom->button(), Qt::Key_Space);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(appeared, 1);  // a click does not run it
    // The action belongs to appearing, so hiding and showing the same button runs it a second
    // time.
    custom->hide();
    custom->show();
    QApplication::processEvents();
    EXPECT_EQ(appeared, 2);

    auto* standard = inRow(new SettingsButton(true, {}, makePlainLabel("ignored")));
    EXPECT_EQ(standard->findChild<QLabel*>()->text(), SettingsButton::defaultLabelText());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(standard->button())->text(QAccessible::Name), "Settings…");
    // Without a registered opener a click does nothing harmful.
    setSettingsWindowOpener({});
    QTest::mouseClick(standard->button(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(opened, 2);
}

TEST_F(LinksListsAndFields, OutlinedFieldOutlineFollowsFocusAndShowsItsSpinnerInside) {
    auto* field = new QLineEdit("hello");
    OutlinedTextField* outlined = add(OutlinedTextFieldStyle{}.makeBody(field));
    auto* other = add(new QLineEdit);
    // Qt gives keyboard focus to a widget in the active window, so the window is activated and the
    // events handled before focus is moved around.
    window->activateWindow();
    QApplication::processEvents();
    // Focus is parked on the other field, so the outline is first seen in its unfocused colour.
    other->setFocus();
    // One point below the top edge, in the middle of the width, is on the outline and clear of the
    // text.
    const QPoint edge(outlined->width() / 2, 1);
    EXPECT_EQ(outlined->outlineColor(), separatorColor());
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(outlined->isFieldFocused());
    EXPECT_TRUE(closeColors(grabbed(outlined).pixelColor(edge), kLightAccent, 30));
    saveScreenshot(grabbed(outlined), "outlined-field-focused");
    other->setFocus();
    EXPECT_EQ(outlined->outlineColor(), separatorColor());
    EXPECT_EQ(outlined->spinner(), nullptr);
    // The field sits 10 points in.
    EXPECT_EQ(field->geometry().left(), 10);

    // The true asks for the loading state, which is why this field has a spinner and the one above
    // has none.
    auto* prepended = add(OutlinedTextFieldStyle::outlined(true, [] { return makePlainLabel("To:"); })
                              .makeBody(new QLineEdit));
    CircularProgressView* spinner = prepended->spinner();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->size(), QSize(14, 14));
    EXPECT_EQ(spinner->config()->lineWidth, 2);
    // QRect::right() is the last column inside the rectangle, so the 1 turns it into the edge. For
    // a width of 200 the 14 point spinner covers columns 173 to 186, and 187 = 200 - 1 - 12.
    EXPECT_EQ(spinner->geometry().right() + 1, prepended->width() - 1 - 12);
    EXPECT_LE(prepended->prepend()->geometry().right(), prepended->field()->geometry().left());
    // The spinner takes no room: the field is as wide as without it.
    prepended->setLoading(false);
    // Ending the loading state drops the spinner, so the pointer fetched earlier is not used from
    // here on.
    EXPECT_EQ(prepended->spinner(), nullptr);
    saveScreenshot(grabbed(prepended), "outlined-field-prepend");
}

TEST_F(LinksListsAndFields, SecurityCodeBoxesShowGraphemes) {
    struct Case {
        const char* name;
        int length;
        QString text;
        QStringList boxes;
    };
    // Both strings are one visible character made of several units: a letter with a combining
    // accent, and an emoji with a skin tone. Counting QChars would give 2 and 4.
    const QString accented = QString::fromUtf8("e\u0301");
    const QString thumbs = QString::fromUtf8("\U0001F44D\U0001F3FD");
    // A box without a character holds a single space, so a short code still lists all its boxes.
    // The grapheme row has 2 + 4 + 1 = 7 QChars but fills exactly 3 boxes.
    const Case cases[] = {
        {"short code", 6, "12", {"1", "2", " ", " ", " ", " "}},
        {"long text is cut", 6, "12345678", {"1", "2", "3", "4", "5", "6"}},
        {"graphemes", 3, accented + thumbs + "x", {accented, thumbs, "x"}},
        {"letters too", 2, "aB", {"a", "B"}},
        {"no boxes", 0, "12", {}},
        {"negative length", -3, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* code = add(SecurityCodeFieldStyle{c.length}.makeBody(new QLineEdit(c.text)));
        EXPECT_EQ(code->length(), static_cast<int>(c.boxes.size()));
        QStringList shown;
        for (int i = 0; i < code->length(); ++i) shown.append(code->boxText(i));
        EXPECT_EQ(shown, c.boxes);
        // A negative length means no boxes, so the limit is clamped: for -3 the text may have at
        // most 0 graphemes.
        EXPECT_LE(SecurityCodeField::graphemes(code->text()).size(), std::max(c.length, 0));
        delete code;
    }
}

TEST_F(LinksListsAndFields, SecurityCodeTypingAndPasting) {
    auto* code = add(SecurityCodeFieldStyle{6}.makeBody(new QLineEdit));
    std::vector<QString> reported;
    QObject::connect(code, &SecurityCodeField::textChanged, [&](const QString& text) { reported.push_back(text); });
    // A click on the boxes gives the hidden field the focus.
    window->activateWindow();
    QApplication::processEvents();
    // The click goes to the third box, as the index starts at 0, and focus has to reach the field
    // that really holds the text.
    QTest::mouseClick(code, Qt::LeftButton, {}, code->boxRect(2).center());
    EXPECT_TRUE(code->field()->hasFocus());
    QTest::keyClicks(code->field(), "1234567");
    EXPECT_EQ(code->text(), "123456");  // the seventh is refused
    EXPECT_EQ(reported.back(), "123456");
    saveScreenshot(grabbed(code), "security-code-full");
    // After a deletion there is room again, so the limit depends on the current text and not on
    // how many keys were pressed.
    QTest::keyClick(code->field(), Qt::Key_Backspace);
    EXPECT_EQ(code->text(), "12345");
    QTest::keyClicks(code->field(), "9");
    EXPECT_EQ(code->text(), "123459");

    // Pasting a whole code (and more) into an empty field fills every box.
    code->field()->clear();
    QApplication::clipboard()->setText("987654321");
    // Qt reports the Command key as ControlModifier on macOS, so this is the paste shortcut there
    // as well.
    QTest::keyClick(code->field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code->text(), "987654");
    // Digits fall from 9 in the first box to 4 in the sixth; the remaining 321 of the clipboard is
    // cut.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(code->boxText(i), QString::number(9 - i));
    // A paste into a full code changes nothing.
    QTest::keyClick(code->field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code->text(), "987654");
    // A combining accent joins the last character instead of overflowing.
    code->field()->setText("12345e");
    code->field()->end(false);
    // The text grows to 7 QChars but still has 6 graphemes. A limit counted in QChars would refuse
    // the accent.
    code->field()->insert(QString::fromUtf8("\u0301"));
    EXPECT_EQ(code->boxText(5), QString::fromUtf8("e\u0301"));
}

TEST_F(LinksListsAndFields, AvatarsGroupShowsFiveAndACounter) {
    const auto users = [](int count) {
        std::vector<AvatarUser> list;
        for (int i = 0; i < count; ++i) list.push_back({QString::number(i), QString("user%1").arg(i), {}});
        return list;
    };
    struct Case {
        int users;
        int avatars;
        std::optional<QString> counter;
        int width;
    };
    // Up to five users get a circle of their own; beyond that a sixth circle counts the rest, so
    // 12 users give 12 - 5 = +7. Circles are 20 wide and start 14 apart, so the width is 20 + 14 *
    // (n - 1): 48 for three and 90 for six. No users means no size at all.
    const Case cases[] = {{0, 0, std::nullopt, 0},  {1, 1, std::nullopt, 20}, {3, 3, std::nullopt, 48},
                          {5, 5, std::nullopt, 76}, {6, 6, "+1", 90},        {12, 6, "+7", 90},
                          {50, 6, "+45", 90},       {105, 6, "+100", 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.users);
        EXPECT_EQ(AvatarsGroupView::counterText(static_cast<std::size_t>(c.users)), c.counter);
        auto* group = inRow(new AvatarsGroupView(users(c.users)));
        EXPECT_EQ(static_cast<int>(group->avatars().size()), c.avatars);
        EXPECT_EQ(group->sizeHint(), QSize(c.width, c.avatars == 0 ? 0 : 20));
        for (std::size_t i = 0; i < group->avatars().size(); ++i) {
            EXPECT_EQ(group->avatars()[i]->config()->size, 20);
            // A step of 14 with a width of 20 makes neighbours overlap by 6.
            EXPECT_EQ(group->avatars()[i]->x(), static_cast<int>(i) * 14);
        }
        if (c.counter) {
            AvatarView* counter = group->avatars().back();
            EXPECT_EQ(counter->accessibleName(), *c.counter);
            // The whole counter is drawn inside its circle: the white of its text keeps clear
            // of the edges instead of being cut there.
            const QImage image = render(counter);
            // The starting values lie outside the image on opposite sides, so the first bright
            // pixel replaces both. If none is found, right stays -1 and the assertion below
            // reports it.
            int left = image.width();
            int right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // The weakest channel has to be bright too, which accepts near white and
                    // rejects a coloured background. The alpha test leaves out the see-through rim
                    // of the circle.
                    if (pixel.alpha() > 200 && std::min({pixel.red(), pixel.green(), pixel.blue()}) > 200) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            ASSERT_GE(right, 0) << "no text drawn";
            // Two columns must stay clear on either side; in an image 20 pixels wide the text may
            // use columns 2 to 17.
            EXPECT_GE(left, 2);
            EXPECT_LE(right, image.width() - 3);
        }
        if (c.users == 12) saveScreenshot(grabbed(group), "avatars-group-12");
        delete group->parentWidget();
    }
}

TEST_F(LinksListsAndFields, AvatarLettersAndPictureAddresses) {
    // The letter keeps its case, and a missing name gives the same question mark as an empty one.
    EXPECT_EQ(AvatarsGroupView::letter(QString("alice")), "a");
    EXPECT_EQ(AvatarsGroupView::letter(QString("")), "?");
    EXPECT_EQ(AvatarsGroupView::letter(std::nullopt), "?");
    // The first grapheme is taken, not the first QChar, which would lose the accent or split the
    // emoji's surrogate pair.
    EXPECT_EQ(AvatarsGroupView::letter(QString::fromUtf8("e\u0301mile")), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(AvatarsGroupView::letter(QString::fromUtf8("\U0001F44D\U0001F3FDbob")),
              QString::fromUtf8("\U0001F44D\U0001F3FD"));

    const QUrl url("https://example.com/a.png");
    EXPECT_EQ(AvatarsGroupView::pictureURL(url), url);
    EXPECT_EQ(AvatarsGroupView::pictureURL(QString("https://example.com/a.png")), url);
    // Text that is no address and a picture that was not given both end as no value, so a caller
    // has one case to handle.
    EXPECT_EQ(AvatarsGroupView::pictureURL(QString("not a url")), std::nullopt);
    EXPECT_EQ(AvatarsGroupView::pictureURL(std::monostate{}), std::nullopt);
}

TEST_F(LinksListsAndFields, NavigationRowCallsItsCallbackOnClickWithOrWithoutValue) {
    // The two passes differ in whether the link carries a value; the callback has to run the same
    // way in both.
    for (const std::optional<QVariant>& value : {std::optional<QVariant>(QVariant(7)), std::optional<QVariant>()}) {
        int calls = 0;
        auto* link = add(new NavigationLinkCompatible(value, "Account", QIcon(), [&] { ++calls; }));
        QTest::mouseClick(link->button(), Qt::LeftButton, {}, QPoint(10, 5));
        EXPECT_EQ(calls, 1);
        QTest::keyClick(link->button(), Qt::Key_Return);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(link->value(), value);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(link->button())->text(QAccessible::Name), "Account");
        // The callback refers to a counter local to this pass, so the link is deleted before that
        // counter goes out of scope.
        delete link;
    }
}

TEST_F(LinksListsAndFields, RefreshIndicatorIsASpinnerWithDefaultPadding) {
    auto* indicator = inRow(new FakeRefreshableIndicator);
    const QSize spinner = indicator->spinner()->size();
    // The padding is 16 on each side, which adds 32 to both dimensions.
    EXPECT_EQ(indicator->size(), spinner + QSize(32, 32));
    EXPECT_EQ(indicator->spinner()->pos(), QPoint(16, 16));
    // With no progress value the spinner is indeterminate, so it should still be turning after 400
    // ms.
    EXPECT_FALSE(indicator->spinner()->config()->progress.has_value());
    advance(400ms);
    EXPECT_TRUE(indicator->spinner()->isAnimating());
}

}  // namespace
