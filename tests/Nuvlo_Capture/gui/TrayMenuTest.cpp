#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "Nuvlo_Capture/Shell/TrayMenu.h"

namespace {

using nuvlo::capture::HotkeyValue;
using nuvlo::capture::TrayMenu;
using nuvlo::capture::TrayMenuActions;
using nuvlo::capture::TrayMenuState;

// "text|objectName|shortcut|enabled" per item, "-" for a separator.
QStringList itemsOf(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            items << "-";
            continue;
        }
        items << QStringList{action->text(), action->objectName(), action->shortcut().toString(QKeySequence::PortableText),
                             action->isEnabled() ? "on" : "off"}
                     .join('|');
    }
    return items;
}

QAction* itemNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

TEST(TrayMenu, ItemsFollowTheState) {
    TrayMenu tray({});
    EXPECT_EQ(tray.menu()->objectName(), "StatusBarMenu");

    struct Case {
        const char* name;
        TrayMenuState state;
        QStringList items;
    };
    const HotkeyValue controlAltK{HotkeyValue::kControl | HotkeyValue::kOption, "k"};
    const Case cases[] = {
        {"signed out", {.signedIn = false, .showingUpdate = true}, {"Login|StatusBarMenu-LoginButton||on", "-", "Quit|StatusBarMenu-QuitButton||on"}},
        {"signed in, loading",
         {.signedIn = true, .isLoading = true},
         {"Capture (Loading...)|StatusBarMenu-CaptureButton|Meta+Shift+A|off", "Capture queue|||on",
          "Settings|StatusBarMenu-SettingsButton||on", "-", "Quit|StatusBarMenu-QuitButton||on"}},
        {"signed in, loaded, update found, new hotkey",
         {.signedIn = true, .isLoading = false, .showingUpdate = true, .captureHotkey = controlAltK},
         {"A new version is available: update now|||on", "-", "Capture |StatusBarMenu-CaptureButton|Ctrl+Alt+K|on", "Capture queue|||on",
          "Settings|StatusBarMenu-SettingsButton||on", "-", "Quit|StatusBarMenu-QuitButton||on"}},
    };
    for (const Case& c : cases) {
        tray.apply(c.state);
        EXPECT_EQ(itemsOf(*tray.menu()), c.items) << c.name;
    }
}

TEST(TrayMenu, RebuildsNeverMultiplyAClick) {
    int captures = 0, quits = 0, logins = 0;
    TrayMenuActions actions;
    actions.capture = [&] { ++captures; };
    actions.quit = [&] { ++quits; };
    actions.login = [&] { ++logins; };
    TrayMenu tray(actions);
    tray.apply({.signedIn = true, .isLoading = false});
    const auto children = tray.menu()->findChildren<QAction*>().size();
    for (int i = 0; i < 5; ++i) tray.apply({.signedIn = true, .isLoading = false});
    itemNamed(*tray.menu(), "Capture ")->trigger();
    itemNamed(*tray.menu(), "Quit")->trigger();
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(quits, 1);
    // The old items are gone with their menu entries.
    EXPECT_EQ(tray.menu()->actions().size(), 5);
    EXPECT_EQ(tray.menu()->findChildren<QAction*>().size(), children);

    tray.apply({.signedIn = false});
    itemNamed(*tray.menu(), "Login")->trigger();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(captures, 1);
}

}  // namespace
