#pragma once

// Keys and pointer of a KWin session, pressed as a user's: KWin's fake input protocol
// (org_kde_kwin_fake_input), the way KWin's own remote-input clients drive it. KWin offers the
// protocol only to programs whose desktop entry asks for it (X-KDE-Wayland-Interfaces), so the
// first use writes such an entry for the running test executable into $XDG_DATA_HOME/applications
// (the session's, which KWin reads too) and connects once KWin has taken it in.

#include <QPoint>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace nuvlo::testing {

class KWinFakeInputError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KWinFakeInput {
public:
    // Linux input event codes (linux/input-event-codes.h) of the keys the tests press.
    enum Key : std::uint32_t { escape = 1, enter = 28, leftCtrl = 29, leftShift = 42, a = 30, leftMeta = 125 };

    // Connects to $WAYLAND_DISPLAY; throws KWinFakeInputError when KWin does not offer the
    // protocol within a few seconds.
    KWinFakeInput();
    ~KWinFakeInput();
    KWinFakeInput(const KWinFakeInput&) = delete;
    KWinFakeInput& operator=(const KWinFakeInput&) = delete;

    // Presses the keys in order and lets go of them in reverse order, as a chord is typed.
    void chord(std::initializer_list<std::uint32_t> keys);
    // Puts the pointer at a point of the desktop.
    void moveTo(QPoint point);
    // Presses the left button at `from`, moves to `to` in steps and lets go there.
    void drag(QPoint from, QPoint to, int steps = 6);

private:
    struct Connection;
    void flush();
    std::unique_ptr<Connection> connection_;
};

}  // namespace nuvlo::testing
