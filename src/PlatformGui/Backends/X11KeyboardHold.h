#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

#include <array>
#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace nuvlo::platformgui {

// Holds the keyboard for the program from the moment a window of its own is asked for until that
// window is on screen and has the keyboard itself, so a key pressed in between (Escape right
// after the hotkey) is not typed into whatever program had the focus. The hold is an active
// grab on the root window made on Qt's own connection: the keys come to this program reported
// on the root, which no Qt window owns, so they are kept here and delivered, in order and with
// the modifiers they were pressed with, to the window the hold is handed over to. Keys that were
// already on their way when the window took the keyboard follow the same path.
//
// Outside an X11 session (and when another client holds the keyboard) holding does nothing.
class X11KeyboardHold final : private QAbstractNativeEventFilter {
public:
    X11KeyboardHold();
    ~X11KeyboardHold() override;
    X11KeyboardHold(const X11KeyboardHold&) = delete;
    X11KeyboardHold& operator=(const X11KeyboardHold&) = delete;

    // Takes the keyboard; false when it could not be taken.
    bool hold();
    // `window` is shown: the keys held so far go to it, and so does every later key that still
    // arrives through the hold.
    void handOver(QWindow* window);
    // Gives the keyboard back to the desktop and forgets the keys held. Called once the window
    // it was handed over to has let go of the keyboard too, or when no window came.
    void release();
    bool isHolding() const noexcept { return holding_; }

private:
    using KeyEvent = std::array<char, 32>;  // one X event, as the server sends it

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void deliver(KeyEvent event);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    bool holding_ = false;
    QPointer<QWindow> target_;
    std::vector<KeyEvent> held_;
};

}  // namespace nuvlo::platformgui
