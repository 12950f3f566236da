#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>

#include "PlatformGui/Hotkey/HotkeyText.h"

namespace {

// Menus draw shortcuts with Qt's native text: once installed, the logo key is Super there too,
// and nothing else Qt words changes.
TEST(LogoKeyName, NativeShortcutTextCallsTheLogoKeySuper) {
    nuvlo::platformgui::nameTheLogoKeySuper(*qApp);
    const struct {
        QKeyCombination keys;
        const char* shown;
    } cases[] = {
        {Qt::META | Qt::SHIFT | Qt::Key_A, "Super+Shift+A"},
        {Qt::CTRL | Qt::ALT | Qt::Key_Print, "Ctrl+Alt+Print"},
        {QKeyCombination(Qt::Key_F5), "F5"},
    };
    for (const auto& c : cases) EXPECT_EQ(QKeySequence(c.keys).toString(QKeySequence::NativeText), QString(c.shown));
    // The stored (portable) form keeps Qt's own name.
    EXPECT_EQ(QKeySequence(Qt::META | Qt::Key_A).toString(QKeySequence::PortableText), QStringLiteral("Meta+A"));
}

}  // namespace
