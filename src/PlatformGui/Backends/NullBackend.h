#pragma once

// The backend of sessions without a desktop (tests, the offscreen platform) and the stand-in for
// any service a session's own backend does not offer: every call either does nothing visible or
// reports unsupportedSession, so callers see the missing service instead of a silent success.

#include <QByteArray>
#include <QString>

#include <optional>

#include "PlatformGui/Clipboard/Clipboard.h"
#include "PlatformGui/Hotkey/DesktopShortcutSettings.h"
#include "PlatformGui/Hotkey/GlobalHotkey.h"
#include "PlatformGui/Notifications/Notifications.h"
#include "PlatformGui/ScreenCapture/ScreenCapture.h"
#include "PlatformGui/Tray/Tray.h"

namespace nuvlo::platformgui {

// Keeps the last value in memory, so tests can read what the program copied.
class InMemoryClipboard final : public Clipboard {
public:
    void setText(const QString& text) override {
        text_ = text;
        png_.reset();
    }
    bool setPNG(const QByteArray& png) override {
        png_ = png;
        text_.reset();
        return true;
    }
    const std::optional<QString>& text() const { return text_; }
    const std::optional<QByteArray>& png() const { return png_; }

private:
    std::optional<QString> text_;
    std::optional<QByteArray> png_;
};

class NullScreenCapture final : public ScreenCapture {
public:
    QCoro::Task<std::vector<MonitorImage>> captureMonitors() override;
};

class NullGlobalHotkey final : public GlobalHotkey {
public:
    void grab(const HotkeyChord& chord) override;
    void release() override {}
    void setPressedHandler(std::function<void()>) override {}
};

class NullDesktopShortcutSettings final : public DesktopShortcutSettings {
public:
    QString desktopName() const override { return {}; }
    bool hasEntry() const override { return false; }
    void add(const HotkeyChord& chord, const QString& command) override;
    void remove() override {}
};

class NullTray final : public Tray {
public:
    bool isAvailable() const override { return false; }
    void show(const QIcon&, const QString&, QMenu*) override {}
    void hide() override {}
};

class NullNotifications final : public Notifications {
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::uint32_t> send(Notification notification) override;
    void setActivationHandler(std::function<void(const std::map<std::string, std::string>&)>) override {}
};

}  // namespace nuvlo::platformgui
