#pragma once

// The one place that words a hotkey for the user: Qt's native shortcut text of the desktop
// ("Ctrl+Alt+K", "Print"), with the logo key called Super, as Linux keyboard settings call it.

#include <QString>

class QCoreApplication;

#include <cstdint>
#include <optional>

#include "PlatformGui/Hotkey/GlobalHotkey.h"

namespace nuvlo::platformgui {

QString hotkeyText(const HotkeyChord& chord);

// Makes Qt call the logo key Super wherever it words a shortcut natively, menus included (a
// menu draws its items' shortcuts itself), so the tray's Capture item reads as the settings do.
// Installed once, on the application.
void nameTheLogoKeySuper(QCoreApplication& application);

// Keys that are a hotkey on their own, without a modifier, as desktops' own shortcut settings
// allow: Print and the function keys F1-F35. Their names ("Print", "F5") and X key symbols.
std::optional<std::uint32_t> keySymbolOfNamedKey(const QString& name);
std::optional<QString> nameOfStandaloneKey(int qtKey);
bool isStandaloneKeySymbol(std::uint32_t keySymbol);

}  // namespace nuvlo::platformgui
