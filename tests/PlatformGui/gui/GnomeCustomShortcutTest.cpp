#include <gtest/gtest.h>

#include "PlatformGui/Backends/GnomeCustomShortcut.h"

namespace {

using nuvlo::platformgui::GnomeCustomShortcut;
using nuvlo::platformgui::HotkeyChord;

// GNOME reads keys in its own accelerator words; a key it cannot name must not be written.
TEST(GnomeCustomShortcut, ChordsBecomeGnomesAcceleratorsOrNothing) {
    struct Case {
        HotkeyChord chord;
        const char* expected;
    };
    for (const Case& c : {Case{{'a', Qt::MetaModifier | Qt::ShiftModifier}, "<Shift><Super>a"},
                          Case{{'k', Qt::ControlModifier | Qt::AltModifier}, "<Control><Alt>k"},
                          Case{{'7', Qt::ControlModifier}, "<Control>7"},
                          Case{{'/', Qt::ControlModifier | Qt::ShiftModifier}, "<Control><Shift>slash"},
                          Case{{0xff61, {}}, "Print"},                        // Print alone
                          Case{{0xffc2, Qt::AltModifier}, "<Alt>F5"},
                          Case{{0x0, Qt::ControlModifier}, ""},                // no key
                          Case{{0x12345678, Qt::ControlModifier}, ""}}) {      // a symbol without a name
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GnomeCustomShortcut::accelerator(c.chord), QString::fromLatin1(c.expected));
    }
}

TEST(GnomeCustomShortcut, OnlyGnomeDesktopsTakeIt) {
    for (const char* desktop : {"GNOME", "ubuntu:GNOME", "gnome", "GNOME-Classic:GNOME"}) EXPECT_TRUE(GnomeCustomShortcut::isGnomeDesktop(desktop)) << desktop;
    for (const char* desktop : {"", "KDE", "sway", "GNOME-Flashback", "X-Cinnamon"}) EXPECT_FALSE(GnomeCustomShortcut::isGnomeDesktop(desktop)) << desktop;
}

}  // namespace
