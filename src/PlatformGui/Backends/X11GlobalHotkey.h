#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlatformGui/Hotkey/GlobalHotkey.h"

struct xcb_connection_t;

namespace nuvlo::platformgui {

// The global hotkey of an X11 session: a passive key grab on every root window, made on Qt's own
// connection so the key presses arrive with Qt's events, where a native event filter picks them
// out. Each chord is grabbed four times, with and without Num Lock and Caps Lock, because the
// server matches the lock modifiers exactly. A grab another client already holds fails with
// BadAccess: then nothing of the new chord stays grabbed and hotkeyTaken is thrown. The grab
// freezes the keyboard at the chord until the program's next turn, so the keys typed right after
// it reach what the chord opens.
//
// A grab holds key codes, not symbols: when the keyboard map changes (another layout, xmodmap),
// the chord's symbol may move to other keys. Every change of the map (the core MappingNotify, or
// XKB's map and new-keyboard notifications, which X servers send to clients that use XKB such as
// Qt) grabs the chord again on its keys of the new map, once per burst of changes. The keys the
// chord keeps stay grabbed throughout, and its new keys are grabbed before the old ones go: the
// server announces a new map whenever typing moves to another keyboard (it copies that keyboard's
// map to the core one, alike or not), and the key that moves it is often the chord's own first
// modifier, so the chord's key arrives while the change is being handled.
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
    // Grabs the chord for a moment on every root window and lets it go: the server refuses a
    // grab another client holds (BadAccess). The chord we hold ourselves counts as free.
    bool isHeldByAnotherProgram(const HotkeyChord& chord) override;

    bool isGrabbed() const noexcept { return !keycodes_.empty(); }
    // The keys the chord is grabbed on now.
    const std::vector<std::uint8_t>& grabbedKeycodes() const noexcept { return keycodes_; }

    // The keyboard map changed: grabs the held chord again on the keys of the new map. A chord
    // the new map has no key for, or that another program now holds, stays released and is
    // logged; the next change of the map tries again.
    void keyboardMapDidChange();

private:
    struct Grab {
        std::uint32_t root;
        std::uint8_t keycode;
        std::uint16_t modifiers;
        friend bool operator==(const Grab&, const Grab&) = default;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool isKeyboardMapChange(const void* event) const;
    std::uint16_t numLockMask() const;
    void ungrab(const std::vector<Grab>& grabs);
    // Lets every grab go; the chord asked for stays.
    void dropGrabs();
    // Holds the keys `chord` has on the keyboard map now: grabs the ones not held yet, then lets
    // go of held ones the chord no longer has. Throws, holding nothing new, when they cannot be had.
    void holdKeysOf(const HotkeyChord& chord);
    // The passive grabs `chord` needs (every root, every key of its symbol, with and without the
    // lock modifiers); empty when the keyboard map has no key for it.
    std::vector<Grab> grabsFor(const HotkeyChord& chord) const;
    // Makes the grabs; those the server refused with BadAccess, the first other error.
    struct GrabOutcome {
        std::vector<Grab> made;
        bool taken = false;
        std::string otherFailure;
    };
    GrabOutcome makeGrabs(const std::vector<Grab>& grabs, std::uint8_t keyboardMode);

    xcb_connection_t* connection_;
    std::function<void()> handler_;
    std::vector<Grab> grabs_;
    std::vector<std::uint8_t> keycodes_;
    std::uint16_t modifiers_ = 0;
    std::uint16_t ignoredLocks_ = 0;
    // The chord asked for, kept while the map changes even when it has no keys for a while.
    std::optional<HotkeyChord> chord_;
    std::uint8_t xkbFirstEvent_ = 0;  // 0: the server has no XKB
    bool regrabScheduled_ = false;
    std::unique_ptr<QObject> context_;
};

}  // namespace nuvlo::platformgui
