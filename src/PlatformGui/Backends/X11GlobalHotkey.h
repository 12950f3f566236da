#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "PlatformGui/Hotkey/GlobalHotkey.h"

struct xcb_connection_t;

namespace nuvlo::platformgui {

// The global hotkey of an X11 session: a passive key grab on every root window, made on Qt's own
// connection so the key presses arrive with Qt's events, where a native event filter picks them
// out. Each chord is grabbed four times, with and without Num Lock and Caps Lock, because the
// server matches the lock modifiers exactly. A grab another client already holds fails with
// BadAccess: then nothing of the new chord stays grabbed and hotkeyTaken is thrown.
class X11GlobalHotkey final : public GlobalHotkey, private QAbstractNativeEventFilter {
public:
    // `connection` defaults to Qt's own; its events must reach this application's event filters.
    explicit X11GlobalHotkey(xcb_connection_t* connection = nullptr);
    ~X11GlobalHotkey() override;
    X11GlobalHotkey(const X11GlobalHotkey&) = delete;
    X11GlobalHotkey& operator=(const X11GlobalHotkey&) = delete;

    void grab(const HotkeyChord& chord) override;
    void release() override;
    void setPressedHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    bool isGrabbed() const noexcept { return !keycodes_.empty(); }

private:
    struct Grab {
        std::uint32_t root;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::uint16_t numLockMask() const;
    void ungrab(const std::vector<Grab>& grabs);

    xcb_connection_t* connection_;
    std::function<void()> handler_;
    std::vector<Grab> grabs_;
    std::vector<std::uint8_t> keycodes_;
    std::uint16_t modifiers_ = 0;
    std::uint16_t ignoredLocks_ = 0;
};

}  // namespace nuvlo::platformgui
