// Every control of the kit's button family in every state, light and dark, on one sheet each,
// with the existing filled and text buttons on top for comparison.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QMenu>

#include "ControlGallery.h"
#include "KitTestSupport.h"
#include "OrvaneUI/Buttons/CheckboxButtonStyle.h"
#include "OrvaneUI/Buttons/FilledButtonStyle.h"
#include "OrvaneUI/Buttons/LinkButtonStyle.h"
#include "OrvaneUI/Buttons/ListButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyle.h"
#include "OrvaneUI/Buttons/OutlinedMenu.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyleView.h"
#include "OrvaneUI/Buttons/RadioButton.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Buttons/SettingsButton.h"
#include "OrvaneUI/Buttons/TextButtonStyle.h"
#include "OrvaneUI/Fields/OutlinedTextFieldStyle.h"
#include "OrvaneUI/Fields/SecurityCodeFieldStyle.h"
#include "OrvaneUI/Images/AvatarsGroupView.h"
#include "OrvaneUI/Lists/FakeRefreshableIndicator.h"
#include "OrvaneUI/Lists/NavigationLinkCompatible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;
using namespace std::chrono_literals;

QMenu* sampleMenu() {
    auto* menu = new QMenu;
    menu->addAction("Copy");
    menu->addAction("Share");
    return menu;
}

// The widget the pointer has to be over for the control's hover look.
QWidget* hoverTarget(QWidget* control) {
    // A wrapper shows hover on its content but takes presses itself, which is why pressTarget()
    // has no case for it.
    if (auto* wrapper = qobject_cast<PrimitiveButtonWrapper*>(control)) return wrapper->content();
    if (auto* menu = qobject_cast<OutlinedMenu*>(control)) return menu->body();
    if (auto* radio = qobject_cast<RadioButton*>(control)) return radio->control();
    // Two steps down: the settings control holds a button wrapper, and the wrapper's content shows
    // the hover look.
    if (auto* settings = qobject_cast<SettingsButton*>(control)) return settings->button()->content();
    if (auto* link = qobject_cast<NavigationLinkCompatible*>(control)) return link->button()->content();
    // Plain controls are their own hover target. A new composite control needs a case here, and
    // one in pressTarget() if an inner widget takes its presses.
    return control;
}

// The widget a press goes to.
QWidget* pressTarget(QWidget* control) {
    if (auto* radio = qobject_cast<RadioButton*>(control)) return radio->control();
    // Stops at the wrapper, one level above the content that hoverTarget() returns for the same
    // control.
    if (auto* settings = qobject_cast<SettingsButton*>(control)) return settings->button();
    if (auto* link = qobject_cast<NavigationLinkCompatible*>(control)) return link->button();
    return control;
}

// Names repeat after six while ids keep counting: user 6 is "alice" again, with id "6". A count of
// zero gives an empty list.
std::vector<AvatarUser> users(int count) {
    static const QStringList names{"alice", "bob", "carol", "dave", "erin", "frank"};
    std::vector<AvatarUser> result;
    for (int i = 0; i < count; ++i) result.push_back({QString::number(i), names[i % names.size()], {}});
    return result;
}

// Builds the gallery in three layers: picture() photographs one control in one state, row()
// repeats that over a list of states, and sheet() gathers the rows for one palette into a single
// image. Controls come in as factories because every picture is taken of a newly made one.
class KitFamilyGallery : public KitTest {
protected:
    // Makes the control, lays it out in the shown window, puts it into the state, lets 200 ms pass
    // on the manual clock, grabs it and deletes it. A new control for each picture keeps one state
    // from leaking into the next.
    GalleryCell picture(const std::function<QWidget*()>& make, ControlState state, int width = 0) {
        QWidget* control = make();
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control);
        // With no width given, the stretch takes up the spare room and the control keeps its
        // preferred width. With a width, the control is fixed to it instead.
        if (width == 0) layout->addStretch();
        add(row);
        if (width > 0) control->setFixedWidth(width);
        // The new width has to be laid out before any events are sent, since hover positions and
        // the final picture depend on the geometry.
        QApplication::processEvents();
        QWidget* target = pressTarget(control);
        if (state == ControlState::focused) {
            enterState(target, hoverTarget(control), state);
        } else {
            // Focus and press go to the inner widget that handles them, while the other states
            // apply to the whole control. A disabled RadioButton is therefore disabled as a whole,
            // not just its inner control().
            enterState(state == ControlState::pressed ? target : control, hoverTarget(control), state);
        }
        // The window's animations run on the manual clock, so without this step a state change
        // would be caught at its starting frame.
        advance(200ms);
        // Grabs the control and not its row, which keeps the stretch out of the picture. This has
        // to happen before the state is left.
        GalleryCell cell{stateName(state), grabbed(control)};
        leaveState(target, state);
        // The row owns the control, so both go, and the window's layout is empty again for the
        // next picture.
        delete row;
        return cell;
    }

    // The cells follow the order of `states`, and `width` is handed to each picture unchanged; 0
    // means the preferred width.
    std::pair<QString, std::vector<GalleryCell>> row(const QString& name, const std::function<QWidget*()>& make,
                                                      std::vector<ControlState> states = kAllControlStates,
                                                      int width = 0) {
        std::vector<GalleryCell> cells;
        for (ControlState state : states) cells.push_back(picture(make, state, width));
        return {name, cells};
    }

    void sheet(bool dark) {
        // Set before the accent colour is read and before any control is made, so that everything
        // on the sheet is built under one palette. KitTest::TearDown() puts the light one back.
        QApplication::setPalette(kitPalette(dark));
        const QColor accent = accentColor();
        const ButtonColor outlined{accent, withOpacity(accent, 0.1), withOpacity(accent, 0.5)};
        const auto noop = [] {};
        // For the menu rows, which leave out the pressed state; the open menu gets a row of its
        // own further down.
        const std::vector<ControlState> noPress{ControlState::idle, ControlState::hovered, ControlState::disabled,
                                                ControlState::focused};
        // A braced list is evaluated from first to last, so every row() call makes, photographs
        // and deletes its controls before the next begins. The factories run inside those calls,
        // which is why they may capture the locals by reference.
        std::vector<std::pair<QString, std::vector<GalleryCell>>> rows{
            row("filled (existing)", [&] { return FilledButtonStyle{}.makeBody("Send", noop); }),
            row("text (existing)", [&] { return TextButtonStyle{}.makeBody("Copy", noop); }),
            row("outlined appearance (existing)",
                [&] { return outlinedButtonAppearanceForGallery(accent, false); }, noPress),
            row("outlined button", [&] { return OutlinedButtonStyle{outlined}.makeBody("Options", noop); }),
            row("outlined button small square",
                [&] { return OutlinedButtonStyle{outlined, ButtonSize::small, false, true}.makeBody("+", noop); }),
            row("outlined menu", [&] { return new OutlinedMenu(ButtonSize::normal, false, false, accent, false,
                                                                sampleMenu(), makePlainLabel("Sort")); },
                noPress),
            row("outlined menu loading", [&] { return new OutlinedMenu(ButtonSize::normal, false, false, accent, true,
                                                                        sampleMenu(), makePlainLabel("Sort")); },
                {ControlState::idle}),
            row("outlined menu button style",
                [&] { return OutlinedMenuButtonStyle{}.makeBody(makePlainLabel("Filter"), sampleMenu()); }, noPress),
            row("list button", [&] { return ListButtonStyle{}.makeBody("Inbox", noop); }, kAllControlStates, 180),
            row("list button selected, indicator",
                [&] { return ListButtonStyle{true, true}.makeBody("Drafts", noop); }, kAllControlStates, 180),
            row("checkbox unchecked",
                [&] { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::unchecked, "Remember", noop); }),
            row("checkbox checked",
                [&] { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::checked, "Remember", noop); }),
            row("checkbox indeterminate",
                [&] { return CheckboxButtonStyle{}.makeBody(CheckboxStatus::indeterminate, "All files", noop); }),
            row("checkbox toggle on", [&] { return CheckboxToggleStyleCompatible{}.makeBody(true, "Sync"); }),
            row("radio toggle off", [&] { return RadioToggleStyle{}.makeBody(false, "Daily"); }),
            row("radio toggle on", [&] { return RadioToggleStyle{}.makeBody(true, "Weekly"); }),
            row("radio button off", [&] { return new RadioButton(false, 8, QString("Small")); }),
            row("radio button on", [&] { return new RadioButton(true, 8, QString("Large")); }),
            row("link", [&] { return LinkStyle{}.makeBody("Learn more", noop); }),
            row("custom link", [&] { return CustomLinkButtonStyle{}.makeBody("Privacy", noop); }),
            row("settings button", [&] { return new SettingsButton(true, {}, nullptr); }),
            row("navigation link",
                [&] { return new NavigationLinkCompatible(std::nullopt, "Account", QIcon(), noop); },
                kAllControlStates, 180),
        };
        // The line edit is created inside the factory, because each state needs a new field: the
        // previous one was deleted along with its row.
        rows.push_back(row("outlined text field", [&] {
            auto* field = new QLineEdit("hello");
            return OutlinedTextFieldStyle{}.makeBody(field);
        }, {ControlState::idle, ControlState::disabled, ControlState::focused}, 200));
        rows.push_back(row("outlined text field loading, prepend", [&] {
            auto* field = new QLineEdit;
            field->setPlaceholderText("Search");
            return OutlinedTextFieldStyle{true, []() -> QWidget* { return makePlainLabel("To:"); }}.makeBody(field);
        }, {ControlState::idle, ControlState::focused}, 200));
        rows.push_back(row("security code 12", [&] {
            auto* field = new QLineEdit("12");
            return SecurityCodeFieldStyle{6}.makeBody(field);
        }, {ControlState::idle, ControlState::disabled, ControlState::focused}));
        rows.push_back(row("security code é👍🏽", [&] {
            // Three characters as a reader sees them: e with a combining accent, a thumbs-up with
            // a skin tone, and 4. They take five code points and seven UTF-16 units, so a style
            // that counted units would overrun its four places.
            auto* field = new QLineEdit(QString::fromUtf8("e\u0301\U0001F44D\U0001F3FD4"));
            return SecurityCodeFieldStyle{4}.makeBody(field);
        }, {ControlState::idle}));
        {
            // picture() deletes its control after one grab, but here the button and its open menu
            // must both be alive for two grabs. The menu is a popup window of its own, so grabbing
            // the button would not include it.
            auto* menu = new OutlinedMenu(ButtonSize::normal, false, false, accent, false, sampleMenu(),
                                          makePlainLabel("Sort"));
            add(menu);
            menu->showMenu();
            QApplication::processEvents();
            rows.emplace_back("outlined menu open", std::vector<GalleryCell>{{"button", grabbed(menu)},
                                                                             {"menu", grabbed(menu->menu())}});
            // The popup is hidden before its button is deleted, so that no open popup is left to
            // affect the pictures that follow.
            menu->menu()->hide();
            delete menu;
        }
        std::vector<GalleryCell> avatars;
        for (int count : {0, 1, 5, 6, 50}) {
            auto cell = picture([&] { return new AvatarsGroupView(users(count)); }, ControlState::idle);
            // All of these are idle, so the state name would label them alike; the number of users
            // tells them apart.
            cell.caption = QString::number(count);
            avatars.push_back(cell);
        }
        rows.emplace_back("avatars group", avatars);
        rows.push_back(row("refresh indicator", [] { return new FakeRefreshableIndicator; }, {ControlState::idle}));
        // Each palette has its own file name, so the dark sheet does not overwrite the light one.
        saveScreenshot(galleryImage(rows, dark), dark ? "kit-family-dark" : "kit-family-light");
    }

    static QWidget* outlinedButtonAppearanceForGallery(const QColor& color, bool loading);
};

// Stands in for the outlined look with an OutlinedMenu over an empty menu. The menu is not opened,
// as the row that uses this leaves out the pressed state.
QWidget* KitFamilyGallery::outlinedButtonAppearanceForGallery(const QColor& color, bool loading) {
    return new OutlinedMenu(ButtonSize::normal, false, false, color, loading, new QMenu, makePlainLabel("Options"));
}

// Compares no pixels itself; its result is two images to look at. The order of the two calls does
// not matter, since sheet() sets its own palette first.
TEST_F(KitFamilyGallery, EveryControlInEveryStateLightAndDark) {
    sheet(false);
    sheet(true);
}

}  // namespace
